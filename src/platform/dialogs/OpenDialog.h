// The open-file dialog component: its settings, and the file last confirmed in it.
#pragma once

#include <QObject>

#include <string>

namespace quelton {

class TOpenDialog : public QObject {
    Q_OBJECT
public:
    explicit TOpenDialog(QObject* owner = nullptr);

    std::string Title;
    std::string FilterName;    // "Wave Sound"
    std::string FilterPattern; // "*.wav"
    std::string DefaultExt;    // "wav"
    std::string InitialDir;
    // Empty at first; afterwards the file last confirmed, offered again the next time.
    std::string FileName;

    // Shows the dialog modally through the dialog seam; true when a file was confirmed
    // (FileName then holds its full path), false when cancelled.
    bool Execute();
};

} // namespace quelton
