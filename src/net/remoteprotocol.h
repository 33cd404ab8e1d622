#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

struct tagHwInfo;

// The protocol between the setup library and a recorder: TLS over TCP,
// carrying frames of a 16-byte header and a payload.
//
//   offset 0  magic   "DVRP"
//          4  version (16 bits)
//          6  type    (16 bits)
//          8  id      (32 bits): a request's number, echoed by its reply; 0 for pushed frames
//         12  length  (32 bits): payload bytes that follow
//
// All numbers are big-endian. Payload fields are 32-bit numbers and
// length-prefixed byte strings (texts in UTF-8). Every length is checked
// against the limit of its message type before anything is allocated.
//
// When what a client sends takes effect on the recorder:
//   - the settings database (config.dat) with Apply: the recorder reloads
//     the setting groups whose bits the mask sets (store/settinggroups.h);
//   - the week schedule (Schedule.dat), a special-day plan put or deleted,
//     and the user database (User.dat) on arrival: the recorder has reloaded
//     them, and for special days rewritten its Special.lst, before it
//     answers the PutFile or DeleteFile.
// So files of the second kind, put one at a time, need no Apply message; the
// schedule bit 0x4 of an Apply asks nothing more.
//
// A staged apply puts several files in force together instead: a kill or a
// crash of the recorder leaves all of them in force or none.
//   - StageFile and StageDelete add a file to the connection's set, with the
//     names PutFile and DeleteFile allow; a staged file is checked as PutFile
//     checks it and answered as PutFile is. Nothing takes effect yet, and a
//     file staged for deletion need not exist. A later stage of a file
//     replaces its earlier one. A set holds at most kMaxStagedFiles files and
//     kMaxStagedBytes of content: a stage beyond either is answered Failed.
//     Once a stage of a set was refused, the set's further stages are
//     answered Failed and not kept.
//   - Commit (with a change mask) puts the set in force and then does what the
//     arrivals and an Apply of the mask do (a mask of 0 reloads no settings),
//     answering only after all that. With nothing staged it is an Apply (of
//     a mask of 0: nothing at all). A Commit ends the set whatever its answer:
//     Incomplete when a stage of the set was refused (nothing of the set was
//     put in force), Failed when the recorder could not put it in force (the
//     files are as they were; only a disk failing after the set was decided
//     leaves the rest of it to be put in force at the recorder's next commit
//     or start).
//   - A connection that ends drops its set.
// Requests may be sent without waiting for their answers; they are handled
// and answered in order.
//
// StatusInfo asks what the recorder is and how its last commit went (see
// RecorderStatus); a recorder older than it closes the connection at the
// unknown type, which older clients never send.
class CRemoteProtocol
{
public:
    static constexpr uint32_t kMagic = 0x44565250;  // "DVRP"
    static constexpr uint16_t kVersion = 1;
    static constexpr int kHeaderSize = 16;
    static constexpr uint16_t kDefaultPort = 7000;

    enum Type : uint16_t {
        Login = 1,          // client: user id, password, client name
        LoginReply = 2,     // status; with TryLater, the wait in milliseconds
        BoardInfo = 3,      // client: nothing
        BoardInfoReply = 4, // status, fifteen 32-bit fields
        GetFile = 5,        // client: folder, file
        GetFileReply = 6,   // status, content
        PutFile = 7,        // client: folder, file, content
        DeleteFile = 8,     // client: folder, file
        Apply = 9,          // client: change mask
        CamMask = 10,       // client: four mask words, stream
        Status = 11,        // status (reply to put, delete, apply, camera mask, stages, commit)
        Frame = 12,         // recorder: camera, width, height, codec, frame type, time, data
        StageFile = 13,     // client: folder, file, content
        StageDelete = 14,   // client: folder, file
        Commit = 15,        // client: change mask
        StatusInfo = 16,    // client: nothing
        StatusInfoReply = 17, // status; when Ok: model, cameras, version, last commit's time, result and text
        TypeCount
    };

    enum StatusCode : uint32_t {
        Ok = 0,
        NotLoggedIn = 1,    // request before a successful login
        LoginRefused = 2,   // wrong user id or password, or no setup right
        BadName = 3,        // folder or file not in the table, or not allowed for the request
        NotFound = 4,
        BadContent = 5,     // a received file failed its check; the old one is kept
        Failed = 6,         // the recorder could not do it (disk, file in use)
        BadRequest = 7,     // malformed payload or unknown type
        TryLater = 8,       // the login was not checked: too many wrong ones, or too many at once
        Incomplete = 9,     // a commit of a set with a refused stage: nothing of the set was put in force
    };

    // Limits of the fields and messages.
    static constexpr int kMaxTextField = 255;          // user id, password, folder, file name
    static constexpr int kMaxFileSize = 32 << 20;      // one setting, list or log file
    static constexpr int kMaxFrameData = 4 << 20;      // one compressed video frame
    static constexpr int kMaxPreLoginPayload = 1024;   // anything a peer may send before logging in
    static constexpr int kMaxStagedFiles = 256;        // files put and deleted by one staged set
    static constexpr int64_t kMaxStagedBytes = 96 << 20;  // content staged in one set

    // The largest payload a message of this type may carry; -1 for unknown types.
    static int64_t PayloadLimit(uint16_t type);

    // A whole frame: header and payload.
    static QByteArray Encode(uint16_t type, uint32_t id, QByteArrayView payload);

    struct Message
    {
        uint16_t type = 0;
        uint32_t id = 0;
        QByteArray payload;
    };

    // Builds a payload.
    class Writer
    {
    public:
        Writer& U32(uint32_t value);
        Writer& U64(uint64_t value);
        Writer& Bytes(QByteArrayView bytes);
        Writer& Text(const QString& text);
        const QByteArray& Data() const { return m_Data; }

    private:
        QByteArray m_Data;
    };

    // Reads a payload; every read fails once one has failed.
    class Reader
    {
    public:
        explicit Reader(const QByteArray& data) : m_Data(data) {}
        bool U32(uint32_t& value);
        bool U64(uint64_t& value);
        // A byte string of at most maxSize bytes; refers into the payload.
        bool Bytes(QByteArrayView& bytes, int64_t maxSize);
        // A UTF-8 text of at most maxSize bytes.
        bool Text(QString& text, int64_t maxSize = kMaxTextField);
        // True when everything was read and nothing is left over.
        bool Done() const { return m_bOk && m_nPos == m_Data.size(); }

    private:
        const QByteArray& m_Data;
        qsizetype m_nPos = 0;
        bool m_bOk = true;
    };

    // The payloads as their receiver reads them: each is false when a field
    // is missing or too long, or bytes are left over. Views refer into the payload.

    // The recorder reads the requests.
    struct FileName
    {
        QString folder;
        QString file;
    };
    static bool ReadLogin(const QByteArray& payload, QString& user, QString& password, QString& client);
    // GetFile, DeleteFile and StageDelete.
    static bool ReadFileName(const QByteArray& payload, FileName& name);
    // PutFile and StageFile.
    static bool ReadPutFile(const QByteArray& payload, FileName& name, QByteArrayView& content);
    // Apply and Commit.
    static bool ReadApply(const QByteArray& payload, uint32_t& mask);
    static bool ReadCamMask(const QByteArray& payload, std::array<uint32_t, 4>& mask, uint32_t& stream);

    // The client reads the replies: a status, followed by more only when it is Ok.
    static bool ReadStatus(const QByteArray& payload, uint32_t& status);
    // A TryLater status is followed by the wait in milliseconds.
    static bool ReadLoginReply(const QByteArray& payload, uint32_t& status, uint32_t& waitMs);
    static bool ReadBoardInfoReply(const QByteArray& payload, uint32_t& status, tagHwInfo& info);
    static bool ReadGetFileReply(const QByteArray& payload, uint32_t& status, QByteArrayView& content);

    // What a StatusInfoReply tells after its Ok status.
    struct RecorderStatus
    {
        enum LastResult : uint32_t { NoApply = 0, Applied = 1, ApplyFailed = 2 };
        QString model;             // the capture board, for people
        uint32_t cameras = 0;      // 0..64
        QString version;           // of the recorder's program
        uint64_t lastApplyMs = 0;  // the last commit's time, ms since 1970 UTC; 0 when none
        uint32_t lastResult = NoApply;
        QString lastText;          // what was put in force, or why not; at most kMaxTextField bytes
        friend bool operator==(const RecorderStatus&, const RecorderStatus&) = default;
    };
    // The reply's payload; texts longer than kMaxTextField bytes are cut at a character.
    static QByteArray WriteStatusInfoReply(const RecorderStatus& status);
    static bool ReadStatusInfoReply(const QByteArray& payload, uint32_t& status, RecorderStatus& out);

    struct FrameFields
    {
        uint32_t camera = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t codec = 0;
        uint32_t frameType = 0;
        uint64_t timestamp = 0;
        QByteArrayView data;
    };
    static bool ReadFrame(const QByteArray& payload, FrameFields& frame);
};
