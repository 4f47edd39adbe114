/*
 * Keeps the listed files in a vector, with a hash from case-folded name to row so that IsTicked
 * needs no scan. Add alone grows both, and rows are never removed or reordered, which keeps the
 * stored indexes valid.
 */
#include "CheckResult.h"

#include <algorithm>

namespace varnix {

void TCheckResult::Add(const QString &listName, bool ticked)
{
    const QString key = listName.toCaseFolded();
    // A plain insert would replace the earlier row: with "A.txt" at row 0 and "a.txt" at row 2,
    // the key must still give 0.
    if (!FFirstRows.contains(key))
        FFirstRows.insert(key, static_cast<qsizetype>(FFiles.size()));
    FFiles.push_back({listName, ticked});
}

void TCheckResult::SetTicked(qsizetype index, bool ticked)
{
    // An index outside the list, such as -1 for no row, changes nothing.
    if (index >= 0 && index < static_cast<qsizetype>(FFiles.size()))
        FFiles[static_cast<std::size_t>(index)].ticked = ticked;
}

void TCheckResult::TickAll()
{
    for (TListedFile &file : FFiles)
        file.ticked = true;
}

bool TCheckResult::IsTicked(const QString &listName) const
{
    const auto row = FFirstRows.constFind(listName.toCaseFolded());
    return row != FFirstRows.cend() && FFiles[static_cast<std::size_t>(*row)].ticked;
}

QStringList TCheckResult::TickedNames() const
{
    QStringList names;
    for (const TListedFile &file : FFiles)
        if (file.ticked)
            names << file.listName;
    return names;
}

bool TCheckResult::UpdateAvailable() const
{
    return std::any_of(FFiles.cbegin(), FFiles.cend(), [](const TListedFile &file) { return file.ticked; });
}

} // namespace varnix
