#pragma once
#include <QString>
#include <string>
#include <vector>

#include "editor/prompts_interface.h"
#include "editor/qt_bridge.h"

namespace tavok {

// QFileDialog's form of a filter: "Image Files:png,gif,bmp;All Files:*" becomes
// "Image Files (*.png *.gif *.bmp *.PNG *.GIF *.BMP);;All Files (*)".
QString QtFileFilter(const std::string& filter);

// File dialogs, message boxes and the editor's input and select dialogs, over MainWindow.
class TQtPrompts : public TPrompts {
public:
    void Notify(const std::string& text, bool serious) override;
    bool Confirm(const std::string& text, bool serious) override;
    int Proceed(const std::string& text, bool serious) override;
    std::string OpenFile(const std::string& title, const std::string& filter, const std::string& startPath) override;
    std::string SaveFile(const std::string& title, const std::string& filter, const std::string& startPath) override;
    std::string Folder(const std::string& title, const std::string& startPath) override;
    std::string Input(const std::string& title, const std::string& text) override;

protected:
    int SelectFromList(const std::string& title, const std::vector<std::string>& options, int preselected) override;

private:
    TQtNotices fMessages;
};

}  // namespace tavok
