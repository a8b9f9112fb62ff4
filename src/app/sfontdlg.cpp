// The font dialog that knows its font file: the 40-byte record is read at start-up and
// rewritten after each confirmed choice.
#include "app/sfontdlg.h"

#include "app/ProgramState.h"
#include "core/Paths.h"
#include "core/RecordFile.h"
#include "platform/application/Application.h"
#include "platform/application/MessageDlg.h"

namespace quelton {

TsfontDialog::TsfontDialog(QObject* owner) : TFontDialog(owner), FFilename("font") {}

void TsfontDialog::BuildFontFileName()
{
    const std::string executableDir =
        Application != nullptr ? ExtractFilePath(Application->ExeName()) : std::string();
    const FontFileNameParts parts = quelton::BuildFontFileName(FFilename, FPath, executableDir);
    FFilename = parts.filename;
    FPath = parts.path;
    FFontFileName = parts.fontFileName;
}

const FontDescription& TsfontDialog::LoadFontFile()
{
    FLoadedFont = FontDescription{};
    BuildFontFileName();
    if (FileExists(FFontFileName)) {
        // Reading only: a font file the user made read-only still loads.
        RecordFile file(FontFileRecord::Size);
        file.openForReading(FFontFileName);
        file.read(FontRecord.bytes().data());
        const int readResult = file.takeIoResult();
        file.close();
        if (readResult != IoError::None
            && MessageDlg("The font file \"" + FFontFileName
                              + "\" is corrupt. Recreate the file now?",
                          mtInformation, mbYes | mbNo, 0)
                   == mrYes)
            ExecuteAndSave();
        // Whatever the read left in the record is the font, even after a declined recreate.
        FontRecord.applyTo(FLoadedFont);
    } else if (MessageDlg("The font file \"" + FFontFileName
                              + "\" is not found. Create the file now?",
                          mtInformation, mbYes | mbNo, 0)
               == mrYes) {
        ExecuteAndSave();
        FontRecord.applyTo(FLoadedFont);
    }
    return FLoadedFont;
}

const FontDescription& TsfontDialog::ExecuteAndSave()
{
    if (!Execute())
        return Font;
    BuildFontFileName();
    FontRecord.fillFrom(Font);
    // The record file replaces the old file only on a successful close, so a failed save
    // leaves the previous font file as it was.
    RecordFile file(FontFileRecord::Size);
    file.create(FFontFileName);
    file.write(FontRecord.bytes().data());
    file.close();
    return Font;
}

} // namespace quelton
