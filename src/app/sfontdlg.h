// The font dialog that knows its font file: loads the clock's font from it at start-up and
// stores the font the user chooses.
#pragma once

#include "core/FontDescription.h"
#include "core/FontRecord.h"
#include "platform/dialogs/FontDialog.h"

#include <string>

namespace quelton {

class TsfontDialog : public TFontDialog {
    Q_OBJECT
public:
    explicit TsfontDialog(QObject* owner);

    // Folder of the font file; the start-up sets it to AppDir.
    std::string Path() const { return FPath; }
    void SetPath(const std::string& path) { FPath = path; }
    // Base name of the font file without extension ("font").
    std::string Filename() const { return FFilename; }
    void SetFilename(const std::string& filename) { FFilename = filename; }
    // Full name of the font file as last composed; empty until then.
    std::string FontFileName() const { return FFontFileName; }

    // Normalises Filename and Path and composes FFontFileName.
    void BuildFontFileName();

    // Reads the font file into a new font (asking to create or recreate a missing or damaged
    // file) and returns it; the dialog keeps the font.
    const FontDescription& LoadFontFile();

    // Runs the font chooser; on OK writes the chosen font to the font file. Returns Font.
    const FontDescription& ExecuteAndSave();

    // The font made by the last LoadFontFile.
    const FontDescription& LoadedFont() const { return FLoadedFont; }

private:
    std::string FFontFileName;
    std::string FFilename;
    std::string FPath;
    FontDescription FLoadedFont;
};

} // namespace quelton
