#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The limits a person meets in real time, in one place so that every part
// keeps the same ones: how late a due action may still be carried out,
// how long a later start waits for the running instance, how long a
// minute of the triggers that wait minutes without input or activity is,
// and how soon an action held back by another program asks again.
//
// A test of the real program can only afford seconds, so VESPER_TIME_LIMITS
// may shorten them ("late=5,answer=6,starting=2,minute=12,held=1", in
// seconds).
// Each value may only make its limit shorter, never longer or nothing;
// anything else in it is passed over and the limit keeps its usual length.
// The program does the same with them either way.
struct TimeLimits {
    static constexpr std::int64_t UsualLateMs = 60000;
    static constexpr int UsualAnswerMs = 30000;
    static constexpr int UsualStartingMs = 15000;
    static constexpr std::int64_t UsualMinuteMs = 60000;
    static constexpr int UsualHeldMs = 5000;

    // A due action later than this (the computer slept through it) is
    // reported as missed instead of carried out.
    std::int64_t lateMs = UsualLateMs;
    // How long a later start waits for the running instance's answer.
    int answerMs = UsualAnswerMs;
    // How long a later start waits for an instance that holds the lock but
    // does not listen yet.
    int startingMs = UsualStartingMs;
    // One of the minutes a person gives the idle and quiet triggers; what
    // follows from it (the warning's cap at half the time) follows the
    // shortened one too.
    std::int64_t minuteMs = UsualMinuteMs;
    // How often an action that a program holds back (logind's block
    // inhibitors) asks again whether it still does.
    int heldMs = UsualHeldMs;

    // A request lapses this long before its caller stops waiting, so that
    // the answer to one carried out at the last moment still arrives.
    int AnswerMarginMs() const { return answerMs / 6; }

    // The limits a text of the form above gives; empty or null: the usual ones.
    static TimeLimits From(const char* text);
};

// The limits of this process, read once from VESPER_TIME_LIMITS.
const TimeLimits& timeLimits();

// For the tests that run the instance's own code in their process: the
// limits from now on, as the variable would have given them.
void setTimeLimits(const TimeLimits& limits);

}  // namespace platform
