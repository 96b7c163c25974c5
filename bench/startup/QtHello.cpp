#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Builds one window with a line of text and ends, as the installer's --help path builds its
// interface and ends without showing it.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello, Qt"), &window));
    window.resize(610, 338);
    return 0;
}
