#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace varnix::test {

// A fresh folder that stands for the program folder, removed with the test.
class TestFolder {
public:
    TestFolder() = default;
    // Made inside `parentFolder`, so that a test can see whether anything
    // was written beside it.
    explicit TestFolder(const QString &parentFolder);
    QString Folder() const { return FFolder.path(); }
    QString PathOf(const QString &relative) const { return FFolder.filePath(relative); }
    void WriteFile(const QString &relative, const QByteArray &content) const;
    QByteArray ReadFile(const QString &relative) const;

private:
    QTemporaryDir FFolder;
};

} // namespace varnix::test
