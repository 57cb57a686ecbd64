// SPDX-License-Identifier: GPL-3.0-or-later
// The sending program (tecleaduras-envio) as a workstation runs it: setgid to a group
// that alone reads the password file, started on a candidate's account that cannot read
// it, from a folder of root's (setgid does nothing on a nosuid mount), against a real
// PostgreSQL. Every line the workstation writes arrives once and in order across a
// restart of the server; a connection anywhere but in root's file (the environment,
// the arguments, a file someone else could change) is not used; a forged or oversized
// frame is refused in Spanish, and what came before it is still sent.
//
// The candidate and the group are numbers that no account has: root (CI) can hand
// them out without touching the machine's users. The sending program is the test build
// (with the sanitizers), a twin of the installed one that reads its connections from
// a folder of the build tree.
#include "core/journal/journal_format.h"
#include "journal_workstation.h"
#include "server_fixture.h"
#include "storage/server/server_connection.h"
#include "storage/server/server_frames.h"
#include "storage/server/server_schema.h"
#include "storage/server/server_sender_process.h"
#include "throwaway_server.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using journal_fixture::Step;
using journal_fixture::Workstation;
using server_fixture::serverJournal;
using Kind = server::Frame::Kind;

namespace {

constexpr uid_t kCandidate = 64201;
constexpr gid_t kSenderGroup = 64202;

// The sending program's first frame, as the program writes it.
const QByteArray kHello = server::encodeFrame(Kind::Hello, {server::kFramesVersion});

QByteArray lengthBytes(quint32 n)
{
    return QByteArray(1, char(n >> 24)) + char(n >> 16) + char(n >> 8) + char(n);
}

} // namespace

class TestSenderProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void framesReadWhateverTheCuts();
    void theCandidateCannotReadTheSecretYetEveryLineArrives();
    void onlyRootsFileGivesTheConnection_data();
    void onlyRootsFileGivesTheConnection();
    void forgedFramesAreRefused_data();
    void forgedFramesAreRefused();

private:
    // Writes `conninfo` as connection `name`, owned by `owner` with `mode`.
    void writeConnection(const QString &name, const QString &conninfo, uid_t owner = 0,
                         mode_t mode = 0644);
    // A role of the workstation group with its password file readable only by root and
    // the sending program's group; its connection string.
    QString addWorkstation(const QString &role);
    // Runs `program` on the candidate's account.
    QStringList asCandidate(const QString &program, const QStringList &arguments) const;
    // The process id of the running sending program of connection `name`.
    QString senderPid(const QString &name) const;

    std::unique_ptr<ThrowawayServer> m_server;
    server::Connection m_admin;
    QString m_sender; // the setgid copy
    QString m_skip;   // why the setgid tests cannot run here
};

void TestSenderProcess::initTestCase()
{
    if (::geteuid() != 0) {
        m_skip = u"hace falta root para dar el grupo al programa de envío y cambiar de usuario"_s;
        return;
    }
    QVERIFY(QDir().mkpath(QStringLiteral(SETGID_DIR)));
    QVERIFY(QDir().mkpath(QStringLiteral(CONFIG_DIR)));
    struct statvfs mount
    {
    };
    QVERIFY(::statvfs(SETGID_DIR, &mount) == 0);
    QVERIFY2(!(mount.f_flag & ST_NOSUID), SETGID_DIR " is on a nosuid mount");
    m_sender = QStringLiteral(SETGID_DIR "/tecleaduras-envio");
    QFile::remove(m_sender);
    QVERIFY(QFile::copy(QStringLiteral(SENDER_TWIN), m_sender));
    // chown first: it clears the setgid bit.
    QVERIFY(::chown(SETGID_DIR, 0, 0) == 0 && ::chmod(SETGID_DIR, 0755) == 0);
    QVERIFY(::chown(CONFIG_DIR, 0, 0) == 0 && ::chmod(CONFIG_DIR, 0755) == 0);
    QVERIFY(::chown(qPrintable(m_sender), 0, kSenderGroup) == 0);
    QVERIFY(::chmod(qPrintable(m_sender), 02755) == 0);

    m_server = std::make_unique<ThrowawayServer>();
    QVERIFY2(m_server->ok(), qPrintable(m_server->failure()));
    QVERIFY(m_admin.open(m_server->adminConninfo()).ok());
    QVERIFY(server::prepare(m_admin).ok());
}

void TestSenderProcess::writeConnection(const QString &name, const QString &conninfo, uid_t owner,
                                        mode_t mode)
{
    const QString path = QStringLiteral(CONFIG_DIR "/%1.conf").arg(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("# the connection of a test\n" + conninfo.toUtf8() + '\n');
    file.close();
    QVERIFY(::chown(qPrintable(path), owner, 0) == 0);
    QVERIFY(::chmod(qPrintable(path), mode) == 0);
}

QString TestSenderProcess::addWorkstation(const QString &role)
{
    const QString conninfo = m_server->addRole(role, server::kWorkstationRole);
    const QString passfile = m_server->folder() + u'/' + role + u".pgpass"_s;
    [&] {
        QVERIFY(conninfo.contains(passfile));
        QVERIFY(::chown(qPrintable(passfile), 0, kSenderGroup) == 0);
        QVERIFY(::chmod(qPrintable(passfile), 0640) == 0);
    }();
    return conninfo;
}

QStringList TestSenderProcess::asCandidate(const QString &program,
                                           const QStringList &arguments) const
{
    const QString id = QString::number(kCandidate);
    return QStringList{u"--reuid="_s + id, u"--regid="_s + id, u"--clear-groups"_s, u"--"_s,
                       program} +
           arguments;
}

QString TestSenderProcess::senderPid(const QString &name) const
{
    const QByteArray wanted = m_sender.toUtf8() + '\0' + name.toUtf8() + '\0';
    for (const QString &pid : QDir(u"/proc"_s).entryList({u"[0-9]*"_s}, QDir::Dirs)) {
        QFile cmdline(u"/proc/%1/cmdline"_s.arg(pid));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll() == wanted) {
            return pid;
        }
    }
    return {};
}

// Frames come through a pipe in pieces of any size: read one byte at a time and all at
// once, they are the same frames; the reader keeps no more than what it has not read.
void TestSenderProcess::framesReadWhateverTheCuts()
{
    QByteArray stream = kHello;
    QList<QByteArray> lines;
    for (int n = 1; n <= 300; ++n) {
        lines.append("linea " + QByteArray(n % 17, 'x') + QByteArray::number(n) + '\n');
        stream += server::encodeFrame(Kind::Line, {QByteArray::number(n), lines.back()});
    }
    stream += server::encodeFrame(Kind::Results, {"/r/EXAMEN-1.txt", QByteArray(70000, 'r')});
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), stream.size()}) {
        server::FrameReader reader(server::FrameReader::Writer::Program);
        QList<server::Frame> frames;
        for (qsizetype at = 0; at < stream.size(); at += piece) {
            reader.feed(QByteArrayView(stream).sliced(at, qMin(piece, stream.size() - at)));
            while (std::optional<server::Frame> f = reader.next()) {
                frames.append(*f);
            }
        }
        QVERIFY(reader.error().ok());
        QCOMPARE(frames.size(), 302);
        QCOMPARE(frames[0].kind, Kind::Hello);
        QCOMPARE(frames[300].fields, (QList<QByteArray>{"300", lines.back()}));
        QCOMPARE(frames[301].fields[1].size(), 70000);
    }
}

// The candidate's account reads neither the password file nor, through the sending
// program, anything but what it is told; still every line of a test arrives, once and in
// order, while the server stops in the middle and starts again.
void TestSenderProcess::theCandidateCannotReadTheSecretYetEveryLineArrives()
{
    if (!m_skip.isEmpty()) {
        QSKIP(qPrintable(m_skip));
    }
    const QString conninfo = addWorkstation(u"puesto6"_s);
    writeConnection(u"aula-6"_s, conninfo);
    const QString passfile = m_server->folder() + u"/puesto6.pgpass"_s;
    QProcess cat;
    cat.start(u"setpriv"_s, asCandidate(u"/bin/cat"_s, {passfile}));
    QVERIFY(cat.waitForFinished(10000));
    QVERIFY2(cat.exitCode() != 0 && cat.readAllStandardOutput().isEmpty(),
             "the candidate read the password file");

    server::SenderProcess sender(u"setpriv"_s, asCandidate(m_sender, {u"aula-6"_s}));
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    server_fixture::typeAcrossARestart(w, sender, *m_server, m_admin);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Nor does the candidate reach the copy that the running sending program keeps, nor
    // its memory.
    QFile secret(passfile);
    QVERIFY(secret.open(QIODevice::ReadOnly));
    const QByteArray password = secret.readAll().trimmed().split(':').last();
    const QString pid = senderPid(u"aula-6"_s);
    QVERIFY(!pid.isEmpty());
    QProcess peek;
    peek.start(
        u"setpriv"_s,
        asCandidate(u"/bin/sh"_s, {u"-c"_s, u"for f in /proc/%1/fd/* /proc/%1/mem; do "
                                            "timeout 2 head -c 1000000 \"$f\"; done"_s.arg(pid)}));
    QVERIFY(peek.waitForFinished(60000));
    QVERIFY(!password.isEmpty());
    QVERIFY2(!peek.readAllStandardOutput().contains(password),
             "the candidate read the password from the sending program");

    const QByteArray file = w.journalBytes();
    QCOMPARE(serverJournal(m_admin, u"puesto6"_s), file);
    QCOMPARE(sender.status().confirmed, qint64(file.count('\n') + 2)); // + journal, results
    QFile results(w.resultsPath);
    QVERIFY(results.open(QIODevice::ReadOnly));
    const server::Result kept =
        m_admin.exec("SELECT content FROM tecleaduras.results_files WHERE workstation = 'puesto6'");
    QCOMPARE(kept.rows.size(), std::size_t(1));
    QCOMPARE(server::byteaFromText(kept.rows[0][0]), results.readAll());
}

// The connection is the one in root's file, whatever else the candidate's session says:
// the variables libpq would read, or a connection string as the argument, are not used;
// a file the candidate could have written, or one that does not check the server, is
// refused. `said` empty: the lines arrive.
void TestSenderProcess::onlyRootsFileGivesTheConnection_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("drop"); // taken out of the connection string
    QTest::addColumn<QString>("said");

    QTest::newRow("libpq's variables")
        << u"aula-7"_s
        << QStringList{u"PGOPTIONS=-c default_transaction_read_only=on"_s,
                       u"PGTARGETSESSIONATTRS=standby"_s,
                       u"PGSERVICE=otro"_s,
                       u"PGSERVICEFILE=/nonexistent/x"_s,
                       u"PGSSLROOTCERT=/dev/null"_s,
                       u"PGPASSFILE=/dev/null"_s,
                       u"PGDATABASE=postgres"_s}
        << 0 << 0644 << QString() << QString();
    QTest::newRow("a connection string as the argument")
        << u"host=localhost dbname=tecleaduras sslmode=verify-full sslrootcert=/x"_s
        << QStringList() << 0 << 0644 << QString() << u"uso: tecleaduras-envio NOMBRE"_s;
    QTest::newRow("no such connection")
        << u"aula-inexistente"_s << QStringList() << 0 << 0644 << QString()
        << u"No se puede leer la conexión con el servidor de actas"_s;
    QTest::newRow("the candidate's file") << u"aula-7"_s << QStringList() << int(kCandidate) << 0644
                                          << QString() << u"debe ser de root"_s;
    QTest::newRow("a file others may write")
        << u"aula-7"_s << QStringList() << 0 << 0666 << QString() << u"debe ser de root"_s;
    QTest::newRow("the server unchecked") << u"aula-7"_s << QStringList() << 0 << 0644
                                          << u"sslmode=verify-full"_s << u"sslmode=verify-full"_s;
}

void TestSenderProcess::onlyRootsFileGivesTheConnection()
{
    if (!m_skip.isEmpty()) {
        QSKIP(qPrintable(m_skip));
    }
    QFETCH(QString, argument);
    QFETCH(QStringList, environment);
    QFETCH(int, owner);
    QFETCH(int, mode);
    QFETCH(QString, drop);
    QFETCH(QString, said);
    const QString role = u"puesto7_%1"_s.arg(QTest::currentDataTag())
                             .replace(QRegularExpression(u"[^a-z0-9_]"_s), u"_"_s);
    QString conninfo = addWorkstation(role);
    writeConnection(u"aula-7"_s, conninfo.remove(drop), uid_t(owner), mode_t(mode));

    for (const QString &variable : environment) {
        qputenv(qPrintable(variable.section(u'=', 0, 0)), variable.section(u'=', 1).toUtf8());
    }
    server::SenderProcess sender(u"setpriv"_s, asCandidate(m_sender, {argument}));
    for (const QString &variable : environment) {
        qunsetenv(qPrintable(variable.section(u'=', 0, 0)));
    }
    Workstation w(journal_fixture::kText, u"Ana Pérez"_s, ExamSession::Mode::Exam, u"Torvena"_s, {},
                  {}, journal::Opening::New, &sender);
    w.run({{Step::Type, 0, u"Escr"_s}, {Step::Stop, 2000, {}}});
    if (said.isEmpty()) {
        QVERIFY2(sender.waitSent(20000), qPrintable(sender.status().problem));
        QCOMPARE(serverJournal(m_admin, role), w.journalBytes());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(sender.status().tried, 20000);
    QVERIFY2(sender.status().problem.contains(said), qPrintable(sender.status().problem));
    QVERIFY(!sender.status().reachable);
    QCOMPARE(serverJournal(m_admin, role), QByteArray());
}

// Whatever comes down the pipe, the sending program reads no more than a frame's bound,
// says in Spanish what it refused and ends (status 4), without a crash; what came
// before the bad frame still reaches the server.
void TestSenderProcess::forgedFramesAreRefused_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("said");
    const QByteArray line1 = server::encodeFrame(Kind::Line, {"1", "primera\n"});
    const auto frame = [](char kind, const QByteArray &payload) {
        return kind + lengthBytes(quint32(payload.size())) + payload;
    };
    QTest::newRow("no greeting") << line1 << u"no empieza con el saludo"_s;
    QTest::newRow("another version")
        << server::encodeFrame(Kind::Hello, {"tecleaduras-envio 2"}) << u"otra versión"_s;
    QTest::newRow("unknown kind") << kHello + frame('X', {}) << u"tipo desconocido"_s;
    QTest::newRow("a status from the program")
        << kHello + server::encodeFrame(Kind::Status, {"1", "0", "0", "1", "1", ""})
        << u"tipo desconocido"_s;
    QTest::newRow("oversized") << kHello + line1 + 'L' + lengthBytes(0x7fffffff) + "xxxx"
                               << u"más de los"_s;
    QTest::newRow("field past the frame")
        << kHello + line1 + frame('L', lengthBytes(1) + "2" + lengthBytes(100) + "x\n")
        << u"campo más largo"_s;
    QTest::newRow("a field missing")
        << kHello + line1 + frame('L', lengthBytes(1) + "2") << u"menos campos"_s;
    QTest::newRow("bytes after the fields")
        << kHello + line1 + frame('L', lengthBytes(1) + "2" + lengthBytes(2) + "x\n" + "!")
        << u"más bytes"_s;
    QTest::newRow("not a line") << kHello + line1 +
                                       server::encodeFrame(Kind::Line, {"2", "dos\nlineas\n"})
                                << u"que no es una línea"_s;
    QTest::newRow("a line without a number")
        << kHello + line1 + server::encodeFrame(Kind::Line, {"-3", "x\n"})
        << u"una línea sin número"_s;
    QTest::newRow("earlier lines cut")
        << kHello + line1 + server::encodeFrame(Kind::Opened, {"/x.diario", "diario\tsin fin"})
        << u"sin su último salto de línea"_s;
}

void TestSenderProcess::forgedFramesAreRefused()
{
    if (!m_skip.isEmpty()) {
        QSKIP(qPrintable(m_skip));
    }
    QFETCH(QByteArray, input);
    QFETCH(QString, said);
    const QString role = u"puesto8_%1"_s.arg(QTest::currentDataTag())
                             .replace(QRegularExpression(u"[^a-z0-9_]"_s), u"_"_s);
    writeConnection(u"aula-8"_s, addWorkstation(role));
    QProcess sender;
    sender.start(u"setpriv"_s, asCandidate(m_sender, {u"aula-8"_s}));
    QVERIFY(sender.waitForStarted());
    sender.write(input);
    QVERIFY(sender.waitForFinished(30000));
    const QString err = QString::fromUtf8(sender.readAllStandardError());
    QVERIFY2(sender.exitStatus() == QProcess::NormalExit && sender.exitCode() == 4,
             qPrintable(err));
    QVERIFY2(err.contains(u"El programa de envío rechaza lo que recibe: "_s) && err.contains(said),
             qPrintable(err));
    QVERIFY2(!err.contains(u"Sanitizer"_s) && !err.contains(u"runtime error"_s), qPrintable(err));
    // The refusal is also the last frame on its stdout, for the program.
    server::FrameReader reader(server::FrameReader::Writer::Sender);
    reader.feed(sender.readAllStandardOutput());
    std::optional<server::Frame> last;
    while (std::optional<server::Frame> f = reader.next()) {
        last = f;
    }
    QVERIFY(last && last->kind == Kind::Refused);
    QVERIFY(QString::fromUtf8(last->fields[0]).contains(said));
    // The line before the bad frame, on a greeted pipe, was sent.
    if (input.startsWith(kHello + server::encodeFrame(Kind::Line, {"1", "primera\n"}))) {
        QCOMPARE(serverJournal(m_admin, role), QByteArray("primera\n"));
    }
}

QTEST_GUILESS_MAIN(TestSenderProcess)
#include "tst_sender_process.moc"
