// SPDX-License-Identifier: GPL-3.0-or-later
// The one window of the program. It owns the settings, the exam in progress and
// every control, and lists every handler. The handlers are defined next to the
// logic of their subsystem: start-up here, the typing test in engine/, results and
// printing in results/, exam texts in texts/, lockdown and closing in lockdown/.
#pragma once

#include "core/exam_clock.h"
#include "core/exam_settings.h"
#include "core/exam_state.h"
#include "platform/seam.h"

#include <QMainWindow>
#include <QPoint>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QSessionManager;
class ReferenceView;
class TypingBox;
class BlockMenuContextual;

class frm_principal : public QMainWindow
{
    Q_OBJECT

public:
    // `programDir` is the folder that holds the program. The settings come from
    // `settingsFile` when given, else from the Tecleaduras.ini in that folder.
    explicit frm_principal(Seam &seam, const QString &programDir, QWidget *parent = nullptr,
                           const QString &settingsFile = QString());
    ~frm_principal() override;

    const ExamSettings &settings() const { return m_settings; }
    const ExamState &state() const { return m_state; }
    const QString &rutaAjustes() const { return m_sINIFile; }

    // The reference view's text with CR LF line breaks, the positions the engine uses.
    QString textoTexto() const;
    void ponerTextoTexto(const QString &text);
    // The typing box's text with CR LF line breaks.
    QString textoactTexto() const;

    // Start-up and shutdown.
    void LeeINI(const QString &sINIFile);
    void Form_Load();
    void Form_Activate();
    void Form_Unload();

    // Identification and start.
    void enabledCmdIniciar();
    void MaskDNI_KeyPress(int &KeyAscii);
    void cmdIniciar_Click();
    void formatearTexto();

    // Keystroke evaluation.
    void textoact_KeyDown(int &KeyCode, int Shift);
    void textoact_KeyPress(int &KeyAscii);
    void marcarTextoEscrito();

    // Clock, end of test and scoring. The clock the seconds of a test are read from
    // is the system's monotonic clock unless another is handed in.
    void ponerReloj(exam_clock::Source fuente) { m_reloj = std::move(fuente); }
    void Timer1_Timer();
    void cmdDetener_Click();
    void finalizarPrueba();
    void mostrarResultados();
    void calcularNotas();

    // Results file and printing.
    void grabarResultados();
    void mnu_imprimir_Click();
    void imprimirResultados();

    // Exam texts.
    void cargarTextoExamen();
    void abrirArchivoTexto();
    void mnu_abrir_Click();
    bool confirmarGuardar();
    void mnu_nuevo_Click();
    void mnu_cerrar_Click();
    void mnu_guardar_Click();
    void texto_KeyPress(int &KeyAscii);
    bool texto_Pegar(qsizetype longitud);

    // Lockdown and close guard.
    void texto_MouseDown(Qt::MouseButton Button, QPoint globalPos);
    void texto_MouseUp(Qt::MouseButton Button);
    void textoact_MouseDown(Qt::MouseButton Button, QPoint globalPos);
    void textoact_MouseUp(Qt::MouseButton Button);
    void Form_QueryUnload(bool &Cancel);
    void mnu_salir_Click();
    void commitDataRequest(QSessionManager &manager);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void crearControles();
    void crearMenu();
    QList<QWidget *> cajasDeTexto() const; // the six plain text boxes
    MessageAnswer mensaje(const QString &text, MessageIcon icon = MessageIcon::None);
    void enviarTeclaFin();
    bool pruebaEnCurso() const;
    // The commands that open, create, save or close a text: only in training mode,
    // and never while a test is armed or running.
    bool comandosTextoDisponibles() const;
    void ponerComandosTexto(bool activos);
    // In exam mode, a D.N.I. that already has a results file starts again only with
    // the administration password.
    bool permitirRepetirPrueba();
    void leerReloj();
    bool finSiTiempoCumplido();

    Seam &m_seam;
    ExamSettings m_settings;
    ExamState m_state;
    exam_clock::Source m_reloj = exam_clock::monotonic();
    QString m_programDir;
    QString m_sINIFile;
    FileDialogRequest comDlg1; // shared by the open and save dialogs; keeps the last name
    BlockMenuContextual *m_bloqueo = nullptr;
    bool m_descargado = false;
    // A close request is being decided; another one meanwhile (a second signal, a
    // second click) is ignored instead of opening a second password box.
    bool m_decidiendoCierre = false;
    // The last test's results file could not be written: whatever the file holds
    // (an earlier test of the same D.N.I.) is not this result and is not printed.
    bool m_resultadoSinGrabar = false;
    // Document position of the end of the typed text in the reference view: the
    // engine counts a line break as two characters, the document as one.
    int m_posMarca = 0;

    ReferenceView *texto = nullptr;
    QLabel *Label10 = nullptr;
    TypingBox *textoact = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *MaskDNI = nullptr;
    QLabel *Label17 = nullptr;
    QLineEdit *MaskNombre = nullptr;
    QPushButton *cmdIniciar = nullptr;
    QPushButton *cmdDetener = nullptr;
    QLabel *lblError = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *maskTiempo = nullptr;
    QLabel *label1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QLineEdit *txtExactitud = nullptr;
    QLabel *Label15 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLineEdit *MaskPuntMin = nullptr;
    QLabel *Label14 = nullptr;
    QLineEdit *MaskPuntApr = nullptr;
    QLabel *Label12 = nullptr;
    QLineEdit *MaskPuntMax = nullptr;
    QLabel *Label13 = nullptr;
    QGroupBox *FrameResultados = nullptr;
    QLineEdit *txtAciertos = nullptr;
    QLineEdit *txtErrores = nullptr;
    QLineEdit *txtTecleadurasmin = nullptr;
    QLineEdit *txtTiempoTotalmin = nullptr;
    QLineEdit *txtTiempoTotalSeg = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *lblPuntuacion = nullptr;
    QLabel *lblNota = nullptr;
    QLabel *lblPorcExact = nullptr;
    QLabel *lblNotaExactitud = nullptr;
    QLabel *lblNotaFinal = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label20 = nullptr;
    QLabel *Label18 = nullptr;
    QLabel *Label21 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Image1 = nullptr;
    QTimer *Timer1 = nullptr;
    QMenu *mnu_archivo = nullptr;
    QAction *mnu_nuevo = nullptr;
    QAction *mnu_abrir = nullptr;
    QAction *mnu_guardar = nullptr;
    QAction *mnu_cerrar = nullptr;
    QAction *mnu_sep1 = nullptr;
    QAction *mnu_imprimir = nullptr;
    QAction *mnu_sep2 = nullptr;
    QAction *mnu_salir = nullptr;
};
