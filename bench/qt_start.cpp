// qt_start: a program that links Qt6Core, makes a QCoreApplication and
// exits. The start-up floor of any Qt program, next to which the listing
// figures of bench/library_compare.sh are read.

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return QCoreApplication::arguments().isEmpty() ? 1 : 0;
}
