/*
 * Tests the remote protocol's wire format: CFrameReader, which assembles framed messages from a
 * QIODevice, and the payload Writer, Reader and per-message Read functions. A frame starts with a
 * big-endian header of magic, version, type, id and payload length at byte offsets 0, 4, 6, 8 and
 * 12. Headers are built by hand here so that tests can write values the encoder would not produce.
 * The reader must reject a bad header before any body arrives and then stay refused. Every message
 * reader must consume its payload exactly, with nothing short and nothing left over.
 */
#include "net/framereader.h"
#include "net/remoteprotocol.h"
#include "store/hwinfo.h"

#include <QBuffer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace {

using P = CRemoteProtocol;

// Writes each field at its fixed offset in network byte order without checking it, so a test can
// put any magic, version, type or length into a header.
QByteArray Header(uint32_t magic, uint16_t version, uint16_t type, uint32_t id, uint32_t length)
{
    QByteArray h(P::kHeaderSize, Qt::Uninitialized);
    qToBigEndian<uint32_t>(magic, h.data());
    qToBigEndian<uint16_t>(version, h.data() + 4);
    qToBigEndian<uint16_t>(type, h.data() + 6);
    qToBigEndian<uint32_t>(id, h.data() + 8);
    qToBigEndian<uint32_t>(length, h.data() + 12);
    return h;
}

// Feeds the reader from a buffer holding `bytes`.
CFrameReader::Result Feed(CFrameReader& reader, const QByteArray& bytes)
{
    // QBuffer needs a non-const QByteArray, hence the copy. Each call gets a fresh buffer, so the
    // reader itself must keep a partial frame between calls, which the piecewise test relies on.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return reader.Read(buffer);
}

// Each header breaks one rule. Refused from the header alone are: a length over the type's
// PayloadLimit, a body on a type that takes none or takes only a fixed size, type 0, and
// TypeCount.
TEST(FrameReaderTest, HeadersThatBreakARuleEndTheStreamBeforeAnyPayloadArrives)
{
    struct Case {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"wrong magic", Header(0x48545450, P::kVersion, P::GetFile, 1, 10)},
        {"newer version", Header(P::kMagic, P::kVersion + 1, P::GetFile, 1, 10)},
        {"unknown type", Header(P::kMagic, P::kVersion, 999, 1, 0)},
        {"type 0", Header(P::kMagic, P::kVersion, 0, 1, 0)},
        {"4 GiB file", Header(P::kMagic, P::kVersion, P::PutFile, 1, 0xffffffffu)},
        {"file over the limit", Header(P::kMagic, P::kVersion, P::PutFile, 1, uint32_t(P::PayloadLimit(P::PutFile) + 1))},
        {"status with a body", Header(P::kMagic, P::kVersion, P::Status, 1, 5)},
        {"board request with a body", Header(P::kMagic, P::kVersion, P::BoardInfo, 1, 1)},
        {"staged file over the limit", Header(P::kMagic, P::kVersion, P::StageFile, 1, uint32_t(P::PayloadLimit(P::StageFile) + 1))},
        {"staged deletion with a content", Header(P::kMagic, P::kVersion, P::StageDelete, 1, uint32_t(P::PayloadLimit(P::PutFile)))},
        {"commit with more than a mask", Header(P::kMagic, P::kVersion, P::Commit, 1, 5)},
        {"type after the last", Header(P::kMagic, P::kVersion, P::TypeCount, 1, 0)},
    };
    for (const Case& c : cases) {
        CFrameReader reader;
        // Only the header: an over-long length is refused without waiting for (or making room for) the body.
        EXPECT_EQ(Feed(reader, c.header), CFrameReader::Invalid) << c.name;
        // An Invalid result comes with an error text.
        EXPECT_FALSE(reader.Error().isEmpty()) << c.name;
        // And it stays refused.
        EXPECT_EQ(Feed(reader, P::Encode(P::BoardInfo, 2, {})), CFrameReader::Invalid) << c.name;
    }
}

TEST(FrameReaderTest, MessagesArrivingInPiecesAreAssembledInOrder)
{
    const QByteArray first = P::Encode(P::GetFile, 7, P::Writer().Text("config").Text("config.dat").Data());
    const QByteArray second = P::Encode(P::Apply, 8, P::Writer().U32(0x41).Data());
    const QByteArray stream = first + second;
    CFrameReader reader;
    QList<P::Message> got;
    // One byte at a time, as a slow link might deliver them.
    for (char byte : stream) {
        // Ready comes on the byte that completes a frame, and Take hands the message over; the
        // bytes that follow start the next frame.
        if (Feed(reader, QByteArray(1, byte)) == CFrameReader::Ready)
            got << reader.Take();
    }
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].type, P::GetFile);
    EXPECT_EQ(got[0].id, 7u);
    // The GetFile payload is two length-prefixed texts read in order; Done confirms that nothing
    // trails them.
    P::Reader r(got[0].payload);
    QString folder, file;
    EXPECT_TRUE(r.Text(folder) && r.Text(file) && r.Done());
    EXPECT_EQ(folder, "config");
    EXPECT_EQ(file, "config.dat");
    EXPECT_EQ(got[1].type, P::Apply);
    EXPECT_EQ(got[1].payload, P::Writer().U32(0x41).Data());
}

// The numbers both sides agreed on for the staged apply, as they travel.
TEST(FrameReaderTest, AStagedApplyTravelsAsTypes13To15AndIsAnsweredWithStatus9WhenIncomplete)
{
    // The staged put carries a file of exactly kMaxFileSize, so StageFile's limit must admit a
    // full file plus its two names.
    const QByteArray put = P::Writer().Text("config").Text("Schedule.dat").Bytes(QByteArray(P::kMaxFileSize, 'C')).Data();
    const QByteArray name = P::Writer().Text("Specialday").Text("2024-12-25.ss").Data();
    const QByteArray mask = P::Writer().U32(0x41).Data();
    // Types 13, 14 and 15 are written as raw numbers rather than enum names, so the test fixes
    // StageFile, StageDelete and Commit to those values. The closing status carries 9, which must
    // read as Incomplete.
    const QByteArray stream = Header(P::kMagic, P::kVersion, 13, 1, uint32_t(put.size())) + put
        + Header(P::kMagic, P::kVersion, 14, 2, uint32_t(name.size())) + name + Header(P::kMagic, P::kVersion, 15, 3, 4) + mask
        + P::Encode(P::Status, 3, P::Writer().U32(9).Data());
    CFrameReader reader;
    // All four frames sit in one buffer. Each Read returns Ready after one frame and leaves the
    // rest for the next call.
    QByteArray copy = stream;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    P::FileName file;
    QByteArrayView content;
    uint32_t value = 0;

    ASSERT_EQ(reader.Read(buffer), CFrameReader::Ready);
    P::Message m = reader.Take();
    EXPECT_EQ(m.type, P::StageFile);
    EXPECT_TRUE(P::ReadPutFile(m.payload, file, content));
    EXPECT_EQ(content.size(), P::kMaxFileSize);
    ASSERT_EQ(reader.Read(buffer), CFrameReader::Ready);
    m = reader.Take();
    EXPECT_EQ(m.type, P::StageDelete);
    EXPECT_TRUE(P::ReadFileName(m.payload, file));
    EXPECT_EQ(file.file, "2024-12-25.ss");
    ASSERT_EQ(reader.Read(buffer), CFrameReader::Ready);
    m = reader.Take();
    EXPECT_EQ(m.type, P::Commit);
    EXPECT_TRUE(P::ReadApply(m.payload, value));
    EXPECT_EQ(value, 0x41u);
    ASSERT_EQ(reader.Read(buffer), CFrameReader::Ready);
    EXPECT_TRUE(P::ReadStatus(reader.Take().payload, value));
    EXPECT_EQ(value, uint32_t(P::Incomplete));
}

TEST(FrameReaderTest, ALimitFunctionNarrowsWhatIsAccepted)
{
    // As the recorder reads before a login: nothing bigger than a login.
    CFrameReader reader;
    // The limit function caps every type at kMaxPreLoginPayload. A PutFile header one byte over
    // that cap is therefore refused, whatever PutFile's own limit is.
    reader.SetLimit([](uint16_t type) { return std::min<int64_t>(P::PayloadLimit(type), P::kMaxPreLoginPayload); });
    EXPECT_EQ(Feed(reader, Header(P::kMagic, P::kVersion, P::PutFile, 1, P::kMaxPreLoginPayload + 1)), CFrameReader::Invalid);
    // A second reader is needed because the first stays Invalid; under the same cap, a small Apply
    // frame is Ready.
    CFrameReader small;
    small.SetLimit([](uint16_t type) { return std::min<int64_t>(P::PayloadLimit(type), P::kMaxPreLoginPayload); });
    EXPECT_EQ(Feed(small, P::Encode(P::Apply, 1, P::Writer().U32(1).Data())), CFrameReader::Ready);
}

TEST(PayloadReaderTest, FieldsMustFitThePayloadAndTheirLimits)
{
    struct Case {
        const char* name;
        QByteArray payload;
        bool textOk;
    } cases[] = {
        {"text", P::Writer().Text("config").Data(), true},
        {"empty text", P::Writer().Text("").Data(), true},
        {"length beyond the payload", P::Writer().U32(100).Data() + "abc", false},
        {"length of 4 GiB", P::Writer().U32(0xffffffffu).Data(), false},
        {"over the field limit", P::Writer().Text(QString(P::kMaxTextField + 1, u'a')).Data(), false},
        {"embedded NUL", P::Writer().Bytes(QByteArray("con\0fig", 7)).Data(), false},
        {"short length", QByteArray("\0\0", 2), false},
    };
    for (const Case& c : cases) {
        P::Reader r(c.payload);
        QString text;
        EXPECT_EQ(r.Text(text), c.textOk) << c.name;
        EXPECT_EQ(r.Done(), c.textOk) << c.name;
    }
    // Leftover bytes are a malformed payload, too.
    const QByteArray extra = P::Writer().U32(1).U32(2).Data();
    // Reading one of the two U32s succeeds, but Done reports the four bytes still left.
    P::Reader r(extra);
    uint32_t v = 0;
    EXPECT_TRUE(r.U32(v));
    EXPECT_FALSE(r.Done());
}

TEST(PayloadReaderTest, EachMessageIsReadWholeAndNothingMore)
{
    using Read = std::function<bool(const QByteArray&)>;
    P::FileName name;
    QString a, b, c;
    QByteArrayView content;
    uint32_t status = 0, mask = 0, stream = 0, wait = 0;
    std::array<uint32_t, 4> masks{};
    tagHwInfo info;
    P::FrameFields frame;
    // A successful board reply is the Ok status followed by 15 U32 fields, here the values 0 to
    // 14.
    QByteArray board = P::Writer().U32(P::Ok).Data();
    for (int i = 0; i < 15; ++i)
        board += P::Writer().U32(uint32_t(i)).Data();
    const struct Case {
        const char* name;
        Read read;
        QByteArray payload;
    } cases[] = {
        {"login", [&](const QByteArray& p) { return P::ReadLogin(p, a, b, c); },
         P::Writer().Text("admin").Text("secret").Text("central").Data()},
        {"file name", [&](const QByteArray& p) { return P::ReadFileName(p, name); },
         P::Writer().Text("config").Text("config.dat").Data()},
        {"put file", [&](const QByteArray& p) { return P::ReadPutFile(p, name, content); },
         P::Writer().Text("config").Text("Schedule.dat").Bytes("MMMM").Data()},
        {"apply", [&](const QByteArray& p) { return P::ReadApply(p, mask); }, P::Writer().U32(0x41).Data()},
        {"camera mask", [&](const QByteArray& p) { return P::ReadCamMask(p, masks, stream); },
         P::Writer().U32(1).U32(2).U32(3).U32(4).U32(0).Data()},
        {"status", [&](const QByteArray& p) { return P::ReadStatus(p, status); }, P::Writer().U32(P::Ok).Data()},
        {"login reply", [&](const QByteArray& p) { return P::ReadLoginReply(p, status, wait); },
         P::Writer().U32(P::Ok).Data()},
        {"login reply with a wait", [&](const QByteArray& p) { return P::ReadLoginReply(p, status, wait); },
         P::Writer().U32(P::TryLater).U32(4000).Data()},
        {"board", [&](const QByteArray& p) { return P::ReadBoardInfoReply(p, status, info); }, board},
        {"board refused", [&](const QByteArray& p) { return P::ReadBoardInfoReply(p, status, info); },
         P::Writer().U32(P::NotLoggedIn).Data()},
        {"file", [&](const QByteArray& p) { return P::ReadGetFileReply(p, status, content); },
         P::Writer().U32(P::Ok).Bytes("20240101").Data()},
        {"file refused", [&](const QByteArray& p) { return P::ReadGetFileReply(p, status, content); },
         P::Writer().U32(P::NotFound).Data()},
        {"frame", [&](const QByteArray& p) { return P::ReadFrame(p, frame); },
         P::Writer().U32(0).U32(352).U32(240).U32(1).U32(1).U64(1700000000000).Bytes("abc").Data()},
    };
    for (const Case& k : cases) {
        EXPECT_TRUE(k.read(k.payload)) << k.name;
        EXPECT_FALSE(k.read(k.payload + 'x')) << k.name << ": a byte left over";
        EXPECT_FALSE(k.read(k.payload.chopped(1))) << k.name << ": a byte short";
    }
    // The board fields hold 0 to 14 in order, so a cameraCount of 4 places it fifth among them.
    EXPECT_EQ(info.cameraCount, 4u);
    // The frame's U64 timestamp and its trailing three-byte block come back as written.
    EXPECT_EQ(frame.timestamp, 1700000000000u);
    EXPECT_EQ(frame.data.size(), 3);
}

} // namespace
