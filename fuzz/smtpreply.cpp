// What an SMTP server sends, as the mail client reads it: reply after reply,
// the bytes arriving in pieces whose size the first byte picks, and each
// reply to EHLO asked whether it offers STARTTLS. Pieces must not change
// what is read.
#include "fuzzinput.h"
#include "mail/smtp.h"

#include <QList>

namespace {

struct Reply
{
    QList<QByteArray> lines;
    int code;
    bool operator==(const Reply&) const = default;
};

QList<Reply> ReadAll(const QByteArray& stream, qsizetype piece)
{
    QList<Reply> replies;
    QByteArray received;
    QList<QByteArray> lines;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        received += stream.mid(at, piece);
        int code = -1;
        while (CSMTP::TakeReply(received, lines, code)) {
            FUZZ_EXPECT(!lines.isEmpty());
            for (const QByteArray& line : std::as_const(lines))
                FUZZ_EXPECT(!line.contains('\n'));
            FUZZ_EXPECT(code >= -99 && code <= 999);
            CSMTP::OffersStartTls(lines);
            replies.append({std::exchange(lines, {}), code});
        }
    }
    return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray stream = fuzz::Bytes(data + 1, size - 1);
    const qsizetype piece = data[0] % 16 + 1;
    FUZZ_EXPECT(ReadAll(stream, piece) == ReadAll(stream, qMax<qsizetype>(stream.size(), 1)));
    return 0;
}
