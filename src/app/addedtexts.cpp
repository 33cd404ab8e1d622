/*
 * Holds a fixed table of caption keys with their English texts and looks a key up in it. The table
 * is ordered by the byte order of its keys. English relies on that order: it finds the first entry
 * not below the key by binary search, then keeps it only on an exact match. All hands out the same
 * table whole. A missing key yields a null string, which the application's caption lookup checks
 * to tell an added key from any other.
 */
#include "app/addedtexts.h"

#include <algorithm>
#include <cstring>

namespace {

// Sorted by key.
constexpr CAddedTexts::Entry kTexts[] = {
    {"A010034", "Set; type a new one to change it"},
    {"A010035", "For administrators: at least %d characters of at least two kinds (letters, digits, others)."},
    {"B010018", "No date and time settings program is installed on this computer."},
    {"C010020", "Preview"},
    {"C010021", "Require an encrypted connection (TLS)"},
    {"C010022", "Sending the test mail..."},
    {"C010023", "Stop"},
    {"C010024", "The SMTP server could not be reached."},
    {"C010025", "The SMTP server refused the greeting."},
    {"C010026", "The encrypted connection (TLS) to the SMTP server failed."},
    {"C010027", "The SMTP server refused the login (user or password)."},
    {"C010028", "The SMTP server refused a receiver."},
    {"C010029", "The SMTP server did not answer in time."},
    {"C010030", "The SMTP server refused the mail."},
    {"C010031", "The test mail was stopped."},
    {"C010032", "An address, the user or the SMTP server contains a line break."},
    {"C010033", "Server reply:"},
    {"F010027", "%d fps for camera %d is refused: the camera records at most %d fps."},
    {"F010028", "%d fps for camera %d is refused: board %d would be over its budget (%d/%d fps)."},
    {"F010029", "%d fps for camera %d is refused: all boards together would be over their budget (%d/%d fps)."},
    {"F010030", "max %d"},
    {"G020001", "Motion areas are drawn with the mouse only: drag on the picture to draw one, up to five."},
    {"G020002", "Drag an area or its handles to move or resize it; right-click an area to remove it."},
    {"H010028", "Set the picture, title, links and pan/tilt of all %d cameras back to their defaults?"},
    {"J020018", "Not mounted"},
    {"L010022", "Delete the logs of the days from %s to %s?"},
    {"R010018", "Recording mode of each camera and hour"},
    {"R010019", "Special days"},
    {"R010020", "Date of the special day"},
    {"S010003", "These changes could not be saved and were not applied; Apply tries them again:"},
    {"S010004", "The recorder did not take this apply; nothing of it is in force. It stays pending:"},
    {"S010005", "The recorder did not confirm this apply; it may be in force or not. It stays pending:"},
    {"V010007", "Enter a password for the new user."},
    {"V010008", "A user name is one line of at most %d characters, without control characters."},
    {"V010009", "An administrator's password needs at least %d characters."},
    {"V010010", "An administrator's password needs at least two kinds of characters: letters, digits, others."},
    {"V010011", "Do you want to delete the user %s?"},
    {"V010045", "Drive %c: holds the system and is never prepared."},
    {"V020001", "The chosen file cannot be read."},
    {"V020002", "The chosen file is not a WAV sound file."},
    {"V020003", "The chosen sound is compressed. Choose a WAV file with PCM sound."},
    {"V020004", "The chosen WAV file is damaged or incomplete."},
    {"W010001", "Changes"},
    {"W010002", "Pending changes"},
    {"W010003", "Page"},
    {"W010004", "Setting"},
    {"W010005", "Item"},
    {"W010006", "In force"},
    {"W010007", "Staged"},
    {"W010008", "Drop"},
    {"W010009", "Stage changes"},
    {"W010010", "Close"},
    {"W010011", "Changes staged and not yet applied"},
    {"W010012", "Notes on the imported configuration"},
    {"W010013", "Cam"},
    {"W010014", "Sensor"},
    {"W010015", "Control"},
    {"W010016", "Recording schedule"},
    {"W010017", "hours changed"},
    {"W010018", "Special day plan"},
    {"W010019", "(none)"},
    {"W010020", "Stored plan"},
    {"W010021", "New plan"},
    {"W010022", "(deleted)"},
    {"W010023", "Alarm sound"},
    {"W010024", "User"},
    {"W010025", "(added)"},
    {"W010026", "(removed)"},
    {"W010027", "(changed)"},
    {"W010028", "Preview of the imported configuration"},
    {"W010029", "Now"},
    {"W010030", "Imported"},
    {"W010031", "On"},
    {"W010032", "Off"},
    {"W010033", "Yes"},
    {"W010034", "No"},
    {"W010035", "area"},
    {"W010036", "areas"},
    {"W010037", "Motion areas"},
    {"X010001", "Copy a configuration"},
    {"X010002", "Export settings…"},
    {"X010003", "Import settings…"},
    {"X010004", "Settings copies (*.dvrsettings)"},
    {"X010005", "The settings were exported to %s."},
    {"X010006", "The settings could not be exported: %s"},
    {"X010007", "The imported settings are staged. Apply puts them into effect on the recorder."},
    {"X010008", "The file changes nothing on this recorder."},
    {"X010009", "The settings could not be staged: %s"},
    {"X010010", "The file cannot be read."},
    {"X010011", "The file is too large to be a settings copy."},
    {"X010012", "The file is not a settings copy."},
    {"X010013", "The file was made by a newer version of this program and cannot be imported."},
    {"X010014", "The file is damaged and cannot be imported (%s)."},
    {"X010020", "Not on this recorder, so skipped: the settings of camera %s."},
    {"X010021", "Not on this recorder, so skipped: the settings of sensor %s."},
    {"X010022", "Not on this recorder, so skipped: the settings of control %s."},
    {"X010023", "Not on this recorder, so skipped: the week schedule of camera %s."},
    {"X010024", "Not on this recorder, so skipped: the special-day plans of camera %s."},
    {"X010025", "Settings this version does not know are skipped: %s"},
    {"X010026", "Passwords are never taken from a file; these stay as they are: %s"},
    {"X010027", "The protected account %s keeps its group and rights."},
    {"X010028", "These users have no password and cannot log in until one is set: %s"},
};

} // namespace

// The span covers the whole table, which has static storage, so it stays valid for the life of the
// program.
std::span<const CAddedTexts::Entry> CAddedTexts::All()
{
    // The array converts to a span of its exact length, with every entry of the table in it.
    return kTexts;
}

// Example: "C010020" gives "Preview". "C010019" lands on "C010020" and fails the match, and "Z"
// runs past the end; both give a null string.
QString CAddedTexts::English(QStringView key)
{
    // Keys are compared as bytes against the table's char keys, so the view is turned into Latin-1
    // first. A character outside Latin-1 becomes '?', which no key holds.
    const QByteArray latin = key.toLatin1();
    // lower_bound needs the table sorted in the same strcmp order the comparator uses; an entry
    // out of place could make a present key be missed. The comparator gets the table entry first
    // and the searched key second, as lower_bound passes them.
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), latin,
                                     [](const Entry& e, const QByteArray& k) { return std::strcmp(e.key, k.constData()) < 0; });
    // lower_bound only gives the first entry not below the key, so a miss shows either as the end
    // or as a different key there. An empty key stops at the first entry and fails the match.
    if (it == std::end(kTexts) || latin != it->key)
        return {};
    // The texts are stored as UTF-8, so they are decoded as such; reading them as Latin-1 would
    // garble characters such as the ellipsis in "Export settings…".
    return QString::fromUtf8(it->text);
}
