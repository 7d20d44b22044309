#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    QLabel window("Vesper");
    window.setWindowTitle("Vesper");
    window.show();
    return qt.exec();
}
