// What the tests of the window and of the whole program share: files made
// and read, and every file below a folder with its bytes and modification
// time, to compare a tree before and after.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Makes the folders on the way as well.
void WriteFile(const QString& path, const QByteArray& bytes);
// Empty when the file cannot be read.
QByteArray ReadFile(const QString& path);
QStringList Snapshot(const QString& folder);
