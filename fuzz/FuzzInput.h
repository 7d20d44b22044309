#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Takes a fuzzer's bytes apart front to back. Whatever runs out reads as
// zero or empty, so every input, however short, means something.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte()
    {
        return pos_ < size_ ? data_[pos_++] : 0;
    }

    std::uint64_t u64()
    {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = value << 8 | byte();
        return value;
    }

    // A text preceded by its length in one byte.
    std::string text()
    {
        return bytes(byte());
    }

    std::string bytes(std::size_t count)
    {
        const std::size_t available = size_ - pos_;
        const std::size_t n = count < available ? count : available;
        std::string result(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return result;
    }

    std::string rest()
    {
        return bytes(size_ - pos_);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The text a C string argument carries: everything up to the first NUL.
inline std::string asCString(const std::string& text)
{
    return std::string(text.c_str());
}

}  // namespace fuzz
