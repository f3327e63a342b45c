/*
 * Holds the one process-wide prompt object and implements it with Qt dialogs. Install and
 * TPromptScope put a new object into the shared slot and hand that same object to the notice
 * handler, while Current fills an empty slot with the Qt prompts on first use. A null pointer
 * passed in stands for the Qt prompts. TQtPrompts turns the engine's strings into Qt's and back,
 * and leaves message boxes to fMessages.
 */
#include "editor/prompts.h"

#include <QFileDialog>
#include <QStringList>

#include "editor/dialogs.h"
#include "editor/editor_state.h"

namespace tavok {

namespace {

// A function-local static exists from its first use, whatever order the program's globals are
// initialised in. It stays null until Install, Current or a scope fills it.
std::shared_ptr<TPrompts>& Installed() {
    static std::shared_ptr<TPrompts> prompts;
    return prompts;
}

std::shared_ptr<TPrompts> OrQtPrompts(std::shared_ptr<TPrompts> prompts) {
    return prompts ? std::move(prompts) : std::make_shared<TQtPrompts>();
}

// "png,gif" gives "*.png *.gif *.PNG *.GIF"; "*" gives "*".
QString QtPatterns(const QString& extensions) {
    QStringList patterns, upperPatterns;
    for (const QString& extension : extensions.split(',', Qt::SkipEmptyParts)) {
        QString pattern = extension.trimmed() == "*" ? QString("*") : "*." + extension.trimmed();
        patterns << pattern;
        // A pattern that equals its upper-case form, such as "*", is not added twice.
        if (pattern.toUpper() != pattern) upperPatterns << pattern.toUpper();
    }
    patterns << upperPatterns;
    // A choice without a colon arrives here with no patterns and then matches every file.
    return patterns.isEmpty() ? QString("*") : patterns.join(' ');
}

}  // namespace

int TPrompts::Select(const std::string& title, const std::vector<std::string>& options, int preselected) {
    if (auto answer = SelectionWithoutDialog(options.size())) return *answer;
    return SelectFromList(title, options, preselected);
}

std::optional<int> SelectionWithoutDialog(size_t count) {
    if (count == 0) return -1;
    if (count == 1) return 0;
    return std::nullopt;
}

void Prompts::Install(std::shared_ptr<TPrompts> prompts) {
    Installed() = OrQtPrompts(std::move(prompts));
    // The slot is read back because the parameter has been moved from and a null one replaced.
    Notices::Install(Installed());
}

TPrompts& Prompts::Current() {
    if (!Installed()) Installed() = OrQtPrompts(nullptr);
    return *Installed();
}

// Members are initialised in declaration order, so fPrevious copies the slot before the body
// overwrites it. It may be null when nothing was asked yet; restoring it then lets Current create
// the Qt prompts afresh.
TPromptScope::TPromptScope(std::shared_ptr<TPrompts> prompts)
    : fPrevious(Installed()), fInstalled(OrQtPrompts(std::move(prompts))), fNotices(fInstalled) {
    Installed() = fInstalled;
}

TPromptScope::~TPromptScope() { Installed() = fPrevious; }

QString QtFileFilter(const std::string& filter) {
    QStringList choices;
    for (const QString& choice : ToQString(filter).split(';', Qt::SkipEmptyParts)) {
        qsizetype colon = choice.indexOf(':');
        QString description = colon < 0 ? choice : choice.left(colon);
        choices << description + " (" + QtPatterns(colon < 0 ? QString() : choice.mid(colon + 1)) + ")";
    }
    return choices.join(";;");
}

void TQtPrompts::Notify(const std::string& text, bool serious) { fMessages.Notify(text, serious); }

bool TQtPrompts::Confirm(const std::string& text, bool serious) { return fMessages.Confirm(text, serious); }

int TQtPrompts::Proceed(const std::string& text, bool serious) { return fMessages.Proceed(text, serious); }

std::string TQtPrompts::OpenFile(const std::string& title, const std::string& filter, const std::string& startPath) {
    return FromQString(
        QFileDialog::getOpenFileName(MainWindow, ToQString(title), ToQString(startPath), QtFileFilter(filter)));
}

std::string TQtPrompts::SaveFile(const std::string& title, const std::string& filter, const std::string& startPath) {
    return FromQString(
        QFileDialog::getSaveFileName(MainWindow, ToQString(title), ToQString(startPath), QtFileFilter(filter)));
}

std::string TQtPrompts::Folder(const std::string& title, const std::string& startPath) {
    return FromQString(QFileDialog::getExistingDirectory(MainWindow, ToQString(title), ToQString(startPath)));
}

std::string TQtPrompts::Input(const std::string& title, const std::string& text) {
    return ShowInputDialog(title, text);
}

int TQtPrompts::SelectFromList(const std::string& title, const std::vector<std::string>& options,
                               int preselected) {
    return ShowSelectDialog(title, options, preselected);
}

}  // namespace tavok
