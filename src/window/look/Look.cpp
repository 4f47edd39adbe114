#include "Look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QMetaEnum>
#include <QPalette>
#include <QPixmap>
#include <QScopeGuard>
#include <QSettings>
#include <QStyle>

// The resources live in a static library, so nothing would pull them in
// unless they are registered by hand.
static void RegisterLookResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(look);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace varnix {

namespace {

// Reads "Jet.ini": the group All sets every colour group, Disabled then
// overrides the disabled one.
QPalette ReadPalette(const QString &file)
{
    QPalette palette;
    QSettings colours(file, QSettings::IniFormat);
    const QMetaEnum roles = QMetaEnum::fromType<QPalette::ColorRole>();
    const std::pair<QString, QPalette::ColorGroup> groups[] = {
        {QStringLiteral("All"), QPalette::All}, {QStringLiteral("Disabled"), QPalette::Disabled}};
    for (const auto &[name, group] : groups) {
        colours.beginGroup(name);
        for (const QString &key : colours.childKeys()) {
            const int role = roles.keyToValue(key.toLatin1().constData());
            if (role >= 0)
                palette.setColor(group, static_cast<QPalette::ColorRole>(role),
                                 QColor::fromString(colours.value(key).toString()));
        }
        colours.endGroup();
    }
    return palette;
}

QString ReadText(const QString &file)
{
    QFile source(file);
    return source.open(QIODevice::ReadOnly) ? QString::fromUtf8(source.readAll()) : QString();
}

// The pictures are PNG files in the resources. Said so, the reader uses the
// built-in PNG decoder at once; left to guess, it would first load every
// image format plugin installed to ask each whether it reads PNG, which
// costs the start-up more than all the pictures together.
QImage ReadPng(const QString &file)
{
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

// The forms ask for Tahoma; where it is missing, the condensed face is the
// closest in width, so texts keep to the controls drawn for Tahoma, and the
// CJK face supplies Chinese and Korean glyphs. Known before any form's font
// is first resolved, which keeps the face it resolves to.
void UseFormsFontFaces()
{
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans"),
                                QStringLiteral("Noto Sans CJK SC")});
}

QString FolderOf(TImageList list)
{
    switch (list) {
    case TImageList::Main: return QStringLiteral("Main");
    case TImageList::Websites: return QStringLiteral("Websites");
    case TImageList::Contacts: return QStringLiteral("Contacts");
    case TImageList::Licenses: return QStringLiteral("Licenses");
    }
    return {};
}

} // namespace

void ApplyVisualStyle()
{
    RegisterLookResources();
    if (qApp->property(JetStyleName).toBool())
        return;
    UseFormsFontFaces();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ReadPalette(QStringLiteral(":/style/Jet.ini")));
    qApp->setStyleSheet(ReadText(QStringLiteral(":/style/Jet.qss")));
    qApp->setProperty(JetStyleName, true);
}

void MakeInFormsFont(const std::function<void()> &make)
{
    UseFormsFontFaces();
    const QFont application = QApplication::font();
    QFont forms;
    forms.setFamilies({QStringLiteral("Tahoma")});
    forms.setPointSize(8);
    QApplication::setFont(forms);
    const auto restore = qScopeGuard([&application] { QApplication::setFont(application); });
    make();
}

QIcon ApplicationIcon()
{
    RegisterLookResources();
    QIcon icon;
    for (const int size : {16, 32, 256})
        icon.addPixmap(
            QPixmap::fromImage(ReadPng(QStringLiteral(":/images/ApplicationIcon/%1.png").arg(size))));
    return icon;
}

int ImageCount(TImageList list)
{
    switch (list) {
    case TImageList::Main: return 6;
    case TImageList::Websites: return 1;
    case TImageList::Contacts: return 3;
    case TImageList::Licenses: return 5;
    }
    return 0;
}

QIcon ImageListIcon(TImageList list, int index)
{
    RegisterLookResources();
    if (index < 0 || index >= ImageCount(list))
        return {};
    return QIcon(
        QPixmap::fromImage(ReadPng(QStringLiteral(":/images/%1/%2.png").arg(FolderOf(list)).arg(index))));
}

QImage LoadRevivivuzuLogo()
{
    RegisterLookResources();
    return ReadPng(QStringLiteral(":/REVIVIVUZU_LOGO"));
}

} // namespace varnix
