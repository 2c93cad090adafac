/*
 * Helpers for file tests: WriteFile fails the current test when it cannot open the file, and
 * Snapshot describes a whole tree so two states can be compared.
 */
#include "app/qt_tests/file_test_support_qt.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Snapshot(const QString& folder) {
  QStringList entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // Folders and unreadable files get an empty hex field.
    entries << path + QLatin1Char('|') + QString::fromUtf8(bytes.toHex()) + QLatin1Char('|') +
                   QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
  }
  // Sorting makes the comparison independent of iteration order.
  entries.sort();
  return entries;
}
