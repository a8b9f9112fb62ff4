// Renamed copies of DejaVu Sans, made once per request into one folder kept for the process.
#include "support/RenamedFonts.h"

#include "core/FontDescription.h"
#include "core/FontRecord.h"
#include "platform/base/TextConversion.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFontDatabase>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace quelton::testing {

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Debian's python3-fonttools belongs to the system's interpreter, which another python3 on the
// PATH may hide.
const char* const Interpreters[] = {"/usr/bin/python3", "python3"};
constexpr int ScriptTimeoutMs = 60000;

// Runs the rename script with the first interpreter that can; the errors of all when none can.
void makeRenamedCopy(const QString& target, const QString& family, const QStringList& options)
{
    QStringList arguments{QStringLiteral(QUELTON_RENAME_FONT_SCRIPT), QString::fromLatin1(DejaVuSans), target,
                          family};
    arguments += options;
    std::string errors;
    for (const char* interpreter : Interpreters) {
        QProcess process;
        process.start(QString::fromLatin1(interpreter), arguments);
        const bool finished = process.waitForFinished(ScriptTimeoutMs);
        if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && QFile::exists(target))
            return;
        if (!finished)
            process.kill();
        errors += std::string("\n") + interpreter + ": " +
            (process.error() == QProcess::FailedToStart ? std::string("cannot start")
                                                        : process.readAllStandardError().trimmed().toStdString());
    }
    throw std::runtime_error("cannot make the font " + family.toStdString() +
                             " (scripts/install-deps.sh installs python3-fonttools):" + errors);
}

// Makes and loads the copy once per family and options.
QString loadCopy(const QString& family, const QStringList& options)
{
    static TemporaryFolder folder{"quelton-fonts"};
    static QMap<QString, QString> loaded; // request -> family as the font database knows it

    const QString request = family + QLatin1Char('\n') + options.join(QLatin1Char('\n'));
    if (const auto known = loaded.constFind(request); known != loaded.constEnd())
        return *known;

    const QString target = QString::fromStdString((folder / ("font-" + std::to_string(loaded.size()) + ".ttf")).string());
    makeRenamedCopy(target, family, options);
    const int id = QFontDatabase::addApplicationFont(target);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw std::runtime_error("the font database does not load " + target.toStdString());
    loaded.insert(request, families.first());
    return families.first();
}

} // namespace

QString longLatinFamily()
{
    return QStringLiteral("Quelton Sans Inscriptional Pahlavi");
}

QString longJapaneseFamily()
{
    return QStringLiteral("クエルトン時計用角ゴシック体見本");
}

QString loadRenamedDejaVuSans(const QString& family, const QString& vendor)
{
    return loadCopy(family, vendor.isEmpty() ? QStringList() : QStringList{vendor});
}

QString loadDejaVuSansKerningOnePair(const QString& family, QChar left, QChar right, int units)
{
    return loadCopy(family, {QStringLiteral("--kern"), QString(left), QString(right),
                             QString::number(units)});
}

} // namespace quelton::testing

namespace quelton::testing {

std::string storedName(const QString& family)
{
    FontFileRecord record;
    record.fillFrom({toBytes(family), 12, 0, clBlack});
    FontDescription stored;
    record.applyTo(stored);
    return stored.name;
}

} // namespace quelton::testing
