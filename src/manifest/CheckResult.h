#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnix {

// What a product check found: each file whose local copy is missing or
// differs, in the order listed, with its tick. The check ticks every file
// the ignore list does not name; whoever shows the list reports the
// person's ticks into it, and the download takes it.
class TCheckResult {
public:
    struct TListedFile {
        QString listName;
        bool ticked;
    };

    void Add(const QString &listName, bool ticked);
    // The person ticked or cleared the row at `index` of the list.
    void SetTicked(qsizetype index, bool ticked);
    // Ticks every listed file, also those the ignore list names.
    void TickAll();

    const std::vector<TListedFile> &Files() const { return FFiles; }
    // Whether the file is ticked; names are matched without regard to
    // letter case, and the first row of a name decides. A name that is not
    // listed is not.
    bool IsTicked(const QString &listName) const;
    // The ticked files' names, in the order listed.
    QStringList TickedNames() const;
    bool UpdateAvailable() const;

private:
    std::vector<TListedFile> FFiles;
    // The first row of each case-folded name.
    QHash<QString, qsizetype> FFirstRows;
};

} // namespace varnix
