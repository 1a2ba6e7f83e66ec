#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Osterlund");
    QApplication::setApplicationName("Tarnwick");
    QMainWindow window;
    window.setWindowTitle("Anti-Spam & Email Notification - Tarnwick");
    auto* label = new QLabel("Tarnwick");
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);
    window.resize(800, 500);
    window.show();
    return QApplication::exec();
}
