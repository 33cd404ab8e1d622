// The payload of each request as the recorder reads it (the first byte picks
// the request), then what the recorder does with what it read before any
// side effect: the file name's entry in the table and, for a file put, the
// check of its content and the store below a base folder of its own.
// Databases have their own target (receiveddatabase).
#include "fuzzinput.h"
#include "net/remotefiletable.h"
#include "net/remoteprotocol.h"

namespace {

using P = CRemoteProtocol;
using T = CRemoteFileTable;

// A resolved name is in the table and spelled as on disk.
void CheckEntry(const std::optional<T::Entry>& entry, const P::FileName& name)
{
    if (!entry)
        return;
    FUZZ_EXPECT(entry->folder.compare(name.folder, Qt::CaseInsensitive) == 0);
    FUZZ_EXPECT(entry->file.compare(name.file, Qt::CaseInsensitive) == 0);
    FUZZ_EXPECT(!entry->file.contains(u'/') && !entry->file.contains(u'\\') && !entry->file.startsWith(u'.'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray payload = fuzz::Bytes(data + 1, size - 1);
    switch (data[0] % 6) {
    case 0: {
        QString user, password, client;
        if (P::ReadLogin(payload, user, password, client))
            FUZZ_EXPECT(!user.contains(QChar(0)) && !password.contains(QChar(0)) && !client.contains(QChar(0)));
        break;
    }
    case 1:
    case 2: {
        const T::Operation op = data[0] % 6 == 1 ? T::Get : T::Delete;
        P::FileName name;
        if (P::ReadFileName(payload, name))
            CheckEntry(T::Resolve(name.folder, name.file, op), name);
        break;
    }
    case 3: {
        P::FileName name;
        QByteArrayView content;
        if (!P::ReadPutFile(payload, name, content))
            break;
        const auto entry = T::Resolve(name.folder, name.file, T::Put);
        CheckEntry(entry, name);
        if (entry && entry->kind != T::SettingsDatabase && entry->kind != T::UserDatabase) {
            const P::StatusCode status = T::Store(fuzz::ScratchDir(), *entry, content);
            FUZZ_EXPECT(status == P::Ok || status == P::BadContent);
        }
        break;
    }
    case 4: {
        uint32_t mask = 0;
        P::ReadApply(payload, mask);
        break;
    }
    case 5: {
        std::array<uint32_t, 4> mask{};
        uint32_t stream = 0;
        P::ReadCamMask(payload, mask, stream);
        break;
    }
    }
    return 0;
}
