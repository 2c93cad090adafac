// What the tests of the whole program share: every file below a folder with
// its bytes and modification time, to compare a tree before and after.
#pragma once

#include <QString>
#include <QStringList>

QStringList Snapshot(const QString& folder);
