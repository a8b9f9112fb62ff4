// Font and colour conversion between the program's values and Qt's.
#include "platform/style/FontConversion.h"

#include "core/FontRecord.h"
#include "platform/base/TextConversion.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace quelton {

namespace {

constexpr std::uint32_t SystemColorFlag = 0x80000000u;

struct SystemColorRole {
    std::uint8_t index;
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The system colour indices of the stored colour values, onto the nearest palette roles.
constexpr SystemColorRole SystemColorRoles[] = {
    {0, QPalette::Active, QPalette::Button},             // scroll bar
    {1, QPalette::Active, QPalette::Dark},               // desktop
    {2, QPalette::Active, QPalette::Highlight},          // active caption
    {3, QPalette::Inactive, QPalette::Highlight},        // inactive caption
    {4, QPalette::Active, QPalette::Window},             // menu
    {5, QPalette::Active, QPalette::Base},               // window
    {6, QPalette::Active, QPalette::Shadow},             // window frame
    {7, QPalette::Active, QPalette::WindowText},         // menu text
    {8, QPalette::Active, QPalette::WindowText},         // window text
    {9, QPalette::Active, QPalette::HighlightedText},    // caption text
    {10, QPalette::Active, QPalette::Button},            // active border
    {11, QPalette::Inactive, QPalette::Button},          // inactive border
    {12, QPalette::Active, QPalette::Mid},               // application workspace
    {13, QPalette::Active, QPalette::Highlight},         // highlight
    {14, QPalette::Active, QPalette::HighlightedText},   // highlighted text
    {15, QPalette::Active, QPalette::Button},            // button face
    {16, QPalette::Active, QPalette::Mid},               // button shadow
    {17, QPalette::Disabled, QPalette::WindowText},      // grey text
    {18, QPalette::Active, QPalette::ButtonText},        // button text
    {19, QPalette::Inactive, QPalette::HighlightedText}, // inactive caption text
    {20, QPalette::Active, QPalette::Light},             // button highlight
    {21, QPalette::Active, QPalette::Shadow},            // 3D dark shadow
    {22, QPalette::Active, QPalette::Light},             // 3D light
    {23, QPalette::Active, QPalette::ToolTipText},       // info text
    {24, QPalette::Active, QPalette::ToolTipBase},       // info background
    {26, QPalette::Active, QPalette::Link},              // hot light
    {27, QPalette::Active, QPalette::Highlight},         // gradient active caption
    {28, QPalette::Inactive, QPalette::Highlight},       // gradient inactive caption
    {29, QPalette::Active, QPalette::Highlight},         // menu highlight
    {30, QPalette::Active, QPalette::Window},            // menu bar
};

QColor systemColor(std::uint8_t index)
{
    const QPalette palette = QGuiApplication::palette();
    for (const SystemColorRole& entry : SystemColorRoles) {
        if (entry.index == index)
            return palette.color(entry.group, entry.role);
    }
    return palette.color(QPalette::Active, QPalette::WindowText);
}

int defaultPointSize()
{
    const QFont font = QGuiApplication::font();
    if (font.pointSize() > 0)
        return font.pointSize();
    return QFontInfo(font).pointSize() > 0 ? QFontInfo(font).pointSize() : 9;
}

// The family part of a listing entry "Family [Foundry]"; other entries as they are.
QString withoutFoundry(const QString& entry)
{
    const qsizetype tag = entry.lastIndexOf(QLatin1String(" ["));
    if (tag <= 0 || !entry.endsWith(QLatin1Char(']')))
        return entry;
    return entry.left(tag);
}

// Answers about the font database, kept until it changes: every control of a window asks about
// the same few names, and each listing or question costs a pass over the whole database or over
// fontconfig's substitution rules.
struct FontDatabaseAnswers {
    std::optional<QStringList> installed;
    QHash<QString, bool> known;
};

FontDatabaseAnswers& fontDatabaseAnswers()
{
    static FontDatabaseAnswers answers;
    static QPointer<QGuiApplication> watchedApplication;
    if (watchedApplication != qGuiApp) {
        answers = {};
        watchedApplication = qGuiApp;
        if (qGuiApp != nullptr)
            QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { answers = {}; });
    }
    return answers;
}

// QFontDatabase::hasFamily, remembered per name.
bool isKnownToFontDatabase(const QString& name)
{
    QHash<QString, bool>& known = fontDatabaseAnswers().known;
    const auto answer = known.constFind(name);
    if (answer != known.constEnd())
        return answer.value();
    return *known.insert(name, QFontDatabase::hasFamily(name));
}

} // namespace

QStringList familiesWithoutFoundries(const QStringList& listing)
{
    QStringList families;
    QSet<QString> seen;
    for (const QString& entry : listing) {
        const QString family = withoutFoundry(entry);
        const QString key = family.toCaseFolded();
        if (!seen.contains(key)) {
            seen.insert(key);
            families.append(family);
        }
    }
    return families;
}

QStringList installedFamilies()
{
    std::optional<QStringList>& installed = fontDatabaseAnswers().installed;
    if (!installed) {
        QStringList listing = QFontDatabase::families();
        listing.removeIf([](const QString& family) { return QFontDatabase::isPrivateFamily(family); });
        installed = familiesWithoutFoundries(listing);
    }
    return *installed;
}

QString installedFamilyFor(const std::string& storedName)
{
    const QString name = toQString(storedName);
    // The listing first: it is held in memory, while asking fontconfig runs its whole
    // substitution configuration for every name.
    const QStringList families = installedFamilies();
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    // Names the listing lacks may still be families fontconfig resolves, such as an alias it
    // maps onto an installed family, or a family named with its foundry.
    if (isKnownToFontDatabase(name))
        return name;
    if (!MayBeCutFontName(storedName))
        return {};
    // Files written before names were cut at whole characters may end in part of one.
    const QString start = toQString(WholeCharacterPrefix(storedName, storedName.size()));
    if (start.isEmpty())
        return {};
    for (const QString& family : families) {
        if (family.startsWith(start, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

QString systemSansSerifFamily()
{
    return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family();
}

QString designFontStandIn(const QStringList& installed, const QString& systemSansSerif)
{
    // Both are drawn to Arial's widths, which are close to those of the design's font; the
    // wider faces a system falls back to cut the designed captions.
    for (const QLatin1String family : {QLatin1String("Liberation Sans"), QLatin1String("Nimbus Sans")}) {
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return systemSansSerif;
}

QString designFontStandIn()
{
    // The system's sans-serif only when neither stand-in is installed: learning its family
    // resolves a font of its own.
    const QString standIn = designFontStandIn(installedFamilies(), QString());
    return standIn.isEmpty() ? systemSansSerifFamily() : standIn;
}

namespace {

// The installed family for a stored name: its own, else the one it was mapped onto, else the
// system's sans-serif.
QString familyToShow(const std::string& storedName)
{
    const QString family = installedFamilyFor(storedName);
    if (!family.isEmpty())
        return family;
    // Qt keeps substitutes in lower case: the installed family gives back its own spelling.
    for (const QString& substitute : QFont::substitutes(toQString(storedName))) {
        const QString installed = installedFamilyFor(toBytes(substitute));
        if (!installed.isEmpty())
            return installed;
    }
    return systemSansSerifFamily();
}

} // namespace

QFont toQFont(const FontDescription& font)
{
    QFont result;
    result.setStyleHint(QFont::SansSerif);
    result.setFamily(familyToShow(font.name));
    result.setPointSize(font.size > 0 ? font.size : defaultPointSize());
    result.setBold((font.style & FontStyle::Bold) != 0);
    result.setItalic((font.style & FontStyle::Italic) != 0);
    result.setUnderline((font.style & FontStyle::Underline) != 0);
    result.setStrikeOut((font.style & FontStyle::StrikeOut) != 0);
    return result;
}

QColor toQColor(TColor color)
{
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0xFF000000u) == SystemColorFlag)
        return systemColor(static_cast<std::uint8_t>(bits & 0xFFu));
    return QColor(static_cast<int>(bits & 0xFFu), static_cast<int>((bits >> 8) & 0xFFu),
                  static_cast<int>((bits >> 16) & 0xFFu));
}

TColor fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(static_cast<std::uint32_t>(rgb.red()) | (static_cast<std::uint32_t>(rgb.green()) << 8) |
                               (static_cast<std::uint32_t>(rgb.blue()) << 16));
}

void applyFont(QWidget& widget, const FontDescription& font)
{
    widget.setFont(toQFont(font));
    const QColor color = toQColor(font.color);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

} // namespace quelton
