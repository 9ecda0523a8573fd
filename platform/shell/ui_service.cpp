#include "platform/shell/ui_service.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class QtUi : public UiService {
public:
    int Message(QWidget* parent, const QString& title, const QString& text, Icon icon, int buttons) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        switch (icon) {
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        case Icon::None: break;
        }
        const std::pair<int, QMessageBox::StandardButton> map[] = {
            {Ok, QMessageBox::Ok}, {Cancel, QMessageBox::Cancel}, {Yes, QMessageBox::Yes}, {No, QMessageBox::No}};
        QMessageBox::StandardButtons sb;
        for (auto& [b, s] : map)
            if (buttons & b)
                sb |= s;
        box.setStandardButtons(sb ? sb : QMessageBox::StandardButtons(QMessageBox::Ok));
        const int r = box.exec();
        for (auto& [b, s] : map)
            if (r == s)
                return b;
        return Cancel;
    }
    QString OpenFile(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return QFileDialog::getOpenFileName(p, t, d, f);
    }
    QStringList OpenFiles(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return QFileDialog::getOpenFileNames(p, t, d, f);
    }
    QString SaveFile(QWidget* p, const QString& t, const QString& d, const QString& f) override
    {
        return QFileDialog::getSaveFileName(p, t, d, f);
    }
    QString ChooseFolder(QWidget* p, const QString& t, const QString& d) override
    {
        return QFileDialog::getExistingDirectory(p, t, d);
    }
    QString OpenFileFiltered(QWidget* p, const QString& t, const QString& d, const QString& f, int* index) override
    {
        QString chosen;
        const QString name = QFileDialog::getOpenFileName(p, t, d, f, &chosen);
        if (index)
            *index = qMax(1, int(f.split(";;").indexOf(chosen)) + 1);
        return name;
    }
};

std::shared_ptr<UiService>& current()
{
    static std::shared_ptr<UiService> s = std::make_shared<QtUi>();
    return s;
}

}  // namespace

UiService& Ui()
{
    return *current();
}

std::shared_ptr<UiService> SetUiService(std::shared_ptr<UiService> s)
{
    auto prev = current();
    current() = s ? std::move(s) : std::make_shared<QtUi>();
    return prev;
}

int ScriptedUi::Message(QWidget*, const QString& title, const QString& text, Icon icon, int buttons)
{
    shown.append({"message", title, text, icon, buttons});
    if (!messageAnswers.isEmpty())
        return messageAnswers.takeFirst();
    return (buttons & Yes) ? Yes : Ok;
}

QString ScriptedUi::OpenFile(QWidget*, const QString& title, const QString&, const QString& filter)
{
    shown.append({"open", title, filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedUi::OpenFileFiltered(QWidget*, const QString& title, const QString&, const QString& filter,
                                     int* filterIndex)
{
    shown.append({"open", title, filter});
    const int i = filterAnswers.isEmpty() ? 1 : filterAnswers.takeFirst();
    if (filterIndex)
        *filterIndex = i;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QStringList ScriptedUi::OpenFiles(QWidget*, const QString& title, const QString&, const QString& filter)
{
    shown.append({"openMany", title, filter});
    return filesAnswers.isEmpty() ? QStringList() : filesAnswers.takeFirst();
}

QString ScriptedUi::SaveFile(QWidget*, const QString& title, const QString&, const QString& filter)
{
    shown.append({"save", title, filter});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedUi::ChooseFolder(QWidget*, const QString& title, const QString&)
{
    shown.append({"folder", title, QString()});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}
