#pragma once
#include "verified/VerifiedFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace varnix {

// The remembered files of one program folder, by their path relative to it
// in UTF-8, the form in which a check hands paths to the file system.
struct TVerifiedFilesContent {
    QString programFolder;
    QHash<QByteArray, TVerifiedFile> files;
};

// The memory as it is stored: a header naming the program folder, the files
// sorted by path, each path sharing its beginning with the one before, the
// numbers as variable-length integers, and a CRC-32 of all of it at the end.
// A file of 4 KiB in a folder of many takes about 45 bytes, 77 with a
// SHA-256.
QByteArray EncodeVerifiedFiles(const TVerifiedFilesContent &content);

// None when the bytes are not a whole, undamaged memory of this format.
std::optional<TVerifiedFilesContent> DecodeVerifiedFiles(QByteArrayView bytes);

} // namespace varnix
