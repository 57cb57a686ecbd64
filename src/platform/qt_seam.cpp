// SPDX-License-Identifier: GPL-3.0-or-later
// Qt implementation of the seam. Texts keep the program's CR LF line breaks up to
// here; only what Qt displays is converted.
#include "platform/qt_seam.h"

#include "platform/adaptation_dialog.h"
#include "platform/x11_key_source.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

// What every box says, for an exam board's log or a test that cannot read the screen;
// silent unless asked for (QT_LOGGING_RULES="tecleaduras.mensajes.info=true"). A
// password box logs its prompt, never what is typed.
Q_LOGGING_CATEGORY(lcMessages, "tecleaduras.mensajes", QtWarningMsg)

namespace {

// CR LF is replaced first, then any lone CR: "a\r\nb" becomes "a\nb". In the opposite order the CR
// and the LF would each become a line break, giving "a\n\nb".
QString forDisplay(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Unknown values are mapped like None, to no icon.
QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Opening accepts only an existing file, while saving accepts any name. Cancelling, or ending with
// nothing selected, returns an empty string; otherwise the first selected path is returned.
QString runFileDialog(QWidget *parent, const FileDialogRequest &request,
                      QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.title, request.directory, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The suffix is added when the chosen name has none.
    dialog.setDefaultSuffix(request.defaultSuffix);
    // The save dialog asks its own overwrite question in the program's words.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

} // namespace

// Only the text is logged, not the caption. Plain-text format shows markup characters as typed.
MessageAnswer QtSeam::showMessage(const MessageBoxRequest &request)
{
    qCInfo(lcMessages).noquote() << "mensaje:" << forDisplay(request.text);
    QMessageBox box(toQt(request.icon), request.caption, forDisplay(request.text),
                    QMessageBox::NoButton, m_parent);
    box.setTextFormat(Qt::PlainText);
    // Standard buttons: Qt's translation names them in the user's language ("&Sí",
    // "&No", "Aceptar").
    if (request.buttons == MessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(request.defaultButton == MessageAnswer::Yes ? QMessageBox::Yes
                                                                         : QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        box.exec();
        // Escape maps to No, and anything but a click on Yes gives No. Any request other than
        // YesNo shows a single OK button and always answers Ok.
        return box.clickedButton() == box.button(QMessageBox::Yes) ? MessageAnswer::Yes
                                                                   : MessageAnswer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return MessageAnswer::Ok;
}

std::optional<QString> QtSeam::askPassword(const QString &title, const QString &prompt)
{
    // Only the prompt is logged; the typed text never reaches the log.
    qCInfo(lcMessages).noquote() << "contraseña:" << forDisplay(prompt);
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(QLineEdit::Password);
    // The mask is "*" whatever the style would draw (often a bullet).
    dialog.setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // These hints ask input methods not to show, predict or store the text.
    dialog.setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    // Cancelling gives nullopt, while accepting an empty field gives an empty string, so callers
    // can tell the two apart.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

std::optional<QString> QtSeam::askText(const QString &title, const QString &prompt,
                                       const QString &text)
{
    qCInfo(lcMessages).noquote() << "pregunta:" << forDisplay(prompt);
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    // The field starts filled with `text`, and the answer is the edited value.
    dialog.setTextValue(text);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

std::optional<Adaptation> QtSeam::askAdaptation(const QString &who, const Adaptation &current)
{
    // The dialog is modal over the parent; its values are returned only when it is accepted.
    AdaptationDialog dialog(who, current, m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.adaptation();
}

QString QtSeam::getOpenFileName(const FileDialogRequest &request)
{
    return runFileDialog(m_parent, request, QFileDialog::AcceptOpen);
}

QString QtSeam::getSaveFileName(const FileDialogRequest &request)
{
    return runFileDialog(m_parent, request, QFileDialog::AcceptSave);
}

Outcome QtSeam::printText(const QString &text)
{
    // Only the default printer is used; no print dialog is shown.
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        return Outcome::failure(QStringLiteral("No hay ninguna impresora predeterminada."));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("tecleaduras"));
    if (!printer.isValid()) {
        return Outcome::failure(QStringLiteral("La impresora predeterminada no está disponible."));
    }
    QTextDocument document;
    document.setPlainText(forDisplay(text));
    document.print(&printer);
    // The state is checked after print because print reports no result of its own.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        return Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."));
    }
    return Outcome::success();
}

void QtSeam::beep()
{
    QApplication::beep();
}

// Clears the clipboard and, where the platform has one (as on X11), the selection that
// middle-click pastes from, so neither can carry text into the typing box.
void QtSeam::clearClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    if (clipboard->supportsSelection()) {
        clipboard->clear(QClipboard::Selection);
    }
}

// install may yield no source; keySource then answers Unknown for every key.
QtSeam::QtSeam() : m_keySource(X11KeySource::install()) {}

QtSeam::~QtSeam() = default;

key_source::Source QtSeam::keySource(quint32 nativeScanCode, quint64 timestamp)
{
    // The timestamp is narrowed to 32 bits before it is passed on.
    return m_keySource ? m_keySource->sourceOf(nativeScanCode, std::uint32_t(timestamp))
                       : key_source::Source::Unknown;
}
