// The recorder's daily log: a detail from outside (a user id, a client name)
// written as an entry must read back as one line of three fields whose last
// is the detail made safe, within the bytes a viewer reads of a line;
// and a "Log.lst" from the recorder is checked on arrival as the client does.
#include "fuzzinput.h"
#include "net/remotefiletable.h"
#include "recorderlog.h"
#include "store/daylogfile.h"

#include <QDir>
#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString base = fuzz::ScratchDir();

    QDir(base + QStringLiteral("LOG")).removeRecursively();
    const QString detail = QString::fromUtf8(bytes);
    CRecorderLog log(base);
    FUZZ_EXPECT(log.Write(CRecorderLog::System, detail));
    const QStringList days = QDir(base + QStringLiteral("LOG")).entryList({QStringLiteral("*.log")}, QDir::Files);
    FUZZ_EXPECT(days.size() == 1);
    QFile file(base + QStringLiteral("LOG/") + days.first());
    FUZZ_EXPECT(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    FUZZ_EXPECT(content.endsWith('\n') && content.count('\n') == 1
                && content.size() <= CDayLogFile::kMaxLine + 1);
    const QByteArray line = content.chopped(1);
    static const QRegularExpression entry(QStringLiteral("\\A2,\\d\\d:\\d\\d:\\d\\d,([^,\\r\\n]*)\\z"));
    const QRegularExpressionMatch match = entry.match(QString::fromUtf8(line));
    FUZZ_EXPECT(match.hasMatch());
    FUZZ_EXPECT(match.captured(1) == CRecorderLog::Field(detail));

    // The list of log days as the client takes it.
    const auto list = CRemoteFileTable::Resolve(QStringLiteral("LOG"), QStringLiteral("Log.lst"), CRemoteFileTable::Get);
    if (CRemoteFileTable::Store(base + QStringLiteral("checked/"), *list, bytes) == CRemoteProtocol::Ok) {
        static const QRegularExpression days8(QStringLiteral("\\A(\\d{8})*\\z"));
        FUZZ_EXPECT(days8.match(QString::fromLatin1(bytes)).hasMatch());
    }
    return 0;
}
