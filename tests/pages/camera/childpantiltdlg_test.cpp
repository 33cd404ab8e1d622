/*
 * Checks the pan-tilt panel, which fills six combo lists from Pantilt.dat and from a camera's
 * stored settings, and writes the chosen entries back. Open writes the file, unless given a null
 * array, and builds the panel. Chosen reads the lists in the same order as the six codes that
 * StoreAll and StoredAll use, so shown and stored values compare position by position.
 */
#include "camerapagefixture.h"

#include "pages/camera/childpantiltdlg.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>

namespace {

// Models are listed as Ptz1 up to Count. Only Zoom Dome's section holds connection values; Alpha
// Head's section is empty.
const QByteArray kTwoModels = "[PTZ]\n"
                              "Count=2\n"
                              "Ptz1=Zoom Dome\n"
                              "Ptz2=Alpha Head\n"
                              "\n"
                              "[Zoom Dome]\n"
                              "KindOfComm=RS232\n"
                              "Baud=19240\n"
                              "Parity=EVEN\n"
                              "ComPort=3\n"
                              "\n"
                              "[Alpha Head]\n";

class ChildPantiltTest : public CameraPageFixture
{
protected:
    CChildPantiltDlg* Open(const QByteArray& file = kTwoModels)
    {
        // A null array writes no file, so the missing-file case removes any earlier file first.
        if (!file.isNull())
            WriteFile("Pantilt.dat", file);
        panel = MakePanel<CChildPantiltDlg>();
        return panel;
    }

    QComboBox* List(const char* name) const { return panel->findChild<QComboBox*>(name); }

    static QStringList Entries(const QComboBox* list)
    {
        QStringList entries;
        for (int i = 0; i < list->count(); ++i)
            entries << list->itemText(i);
        return entries;
    }

    // The six chosen texts in the order they are stored.
    QStringList Chosen() const
    {
        QStringList texts;
        for (const char* name : {"deviceList", "idList", "portList", "baudList", "parityList", "commList"})
            texts << List(name)->currentText();
        return texts;
    }

    // Picks an entry with the keyboard, as the operator would.
    static void Choose(QComboBox* list, const QString& text)
    {
        const int target = list->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        // One key press per entry, moving toward the target index.
        while (list->currentIndex() < target)
            QTest::keyClick(list, Qt::Key_Down);
        while (list->currentIndex() > target)
            QTest::keyClick(list, Qt::Key_Up);
    }

    void StoreAll(int camera, const QStringList& values)
    {
        // The codes are in Chosen's order: device, id, port, baud, parity, communication.
        const char* codes[] = {"000009", "000013", "000010", "000011", "000012", "000014"};
        for (int i = 0; i < 6; ++i)
            Preset(codes[i], camera, values[i]);
    }

    QStringList StoredAll(int camera)
    {
        QStringList values;
        for (const char* code : {"000009", "000013", "000010", "000011", "000012", "000014"})
            values << Stored(code, camera);
        return values;
    }

    CChildPantiltDlg* panel = nullptr;
};

TEST_F(ChildPantiltTest, ListsHoldTheEmptyEntryAndTheirChoices)
{
    Open();
    // Model names are sorted, with the empty entry first, so Alpha Head comes before Zoom Dome
    // even though the file lists it second.
    EXPECT_EQ(Entries(List("deviceList")), (QStringList{"", "Alpha Head", "Zoom Dome"}));
    EXPECT_EQ(Entries(List("portList")), (QStringList{"", "COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(Entries(List("baudList")), (QStringList{"", "2400", "4800", "9600", "19240"}));
    EXPECT_EQ(Entries(List("parityList")), (QStringList{"", "NONE", "EVEN", "ODD"}));
    EXPECT_EQ(Entries(List("commList")), (QStringList{"", "RS485", "RS232"}));
    const QStringList ids = Entries(List("idList"));
    // An empty entry plus ids 0 to 255 makes 257 entries.
    ASSERT_EQ(ids.size(), 257);
    EXPECT_EQ(ids.front(), QString());
    EXPECT_EQ(ids.at(1), QStringLiteral("0"));
    EXPECT_EQ(ids.back(), QStringLiteral("255"));

    QStringList captions;
    for (const QLabel* label : panel->findChildren<QLabel*>())
        captions << label->text();
    // Six captions, one for each list, in child order.
    EXPECT_EQ(captions, (QStringList{GetLangText("H010013"), GetLangText("H010014"), GetLangText("H010015"),
                                     GetLangText("H010016"), GetLangText("H010017"), GetLangText("H010018")}));
}

TEST_F(ChildPantiltTest, DeviceListHoldsOneEntryPerNumberOfTheFile)
{
    // A Count no list could offer is read as the limit of 1000 models: Ptz1
    // and 999 missing keys.
    const QStringList huge = QStringList(999, QString()) << "Alpha";
    // Each number up to Count gives one entry, and a missing key gives an empty one. Count=3 with
    // Ptz2 missing gives "", "", Alpha, Gamma. Sorting ignores case, so alpha comes before Beta.
    struct Case { const char* name; QByteArray file; QStringList devices; } cases[] = {
        {"missing file", QByteArray(), {""}},
        {"no count", "[PTZ]\nPtz1=Alpha\n", {""}},
        {"a key missing between others", "[PTZ]\nCount=3\nPtz1=Alpha\nPtz3=Gamma\n", {"", "", "Alpha", "Gamma"}},
        {"count beyond the keys", "[PTZ]\nCount=4\nPtz2=Beta\nPtz1=alpha\n", {"", "", "", "alpha", "Beta"}},
        {"keys beyond the count", "[PTZ]\nCount=1\nPtz1=Alpha\nPtz2=Beta\n", {"", "Alpha"}},
        {"names matched without case", "[ptz]\ncount=2\nPTZ1=Alpha\nptz2=Beta\n", {"", "Alpha", "Beta"}},
        {"first of a repeated key", "[PTZ]\nCount=1\nPtz1=Alpha\nPtz1=Beta\n", {"", "Alpha"}},
        {"one model under two numbers", "[PTZ]\nCount=2\nPtz1=Alpha\nPtz2=Alpha\n", {"", "Alpha", "Alpha"}},
        {"a negative count", "[PTZ]\nCount=-2\nPtz1=Alpha\n", {""}},
        {"a huge count", "[PTZ]\nCount=4000000000\nPtz1=Alpha\n", QStringList{""} + huge},
        {"keys that only look alike", "[PTZ]\nCount=2\nPtz01=Alpha\nPtz 2=Gamma\n", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed on every pass, so each case reads only its own file.
        QFile::remove(PathInBase("Pantilt.dat"));
        Open(c.file);
        EXPECT_EQ(Entries(List("deviceList")), c.devices);
    }
}

TEST_F(ChildPantiltTest, ChoosingAModelTakesItsConnectionAndTheCameraAsId)
{
    Open();
    // Selecting a camera also sets the app's current camera, which becomes the id.
    panel->OnCameraSelected(4);
    EXPECT_EQ(GetConfigApp().m_nCurCamera, 4);
    Choose(List("deviceList"), "Zoom Dome");
    // The id is camera 4, and port, baud, parity and communication come from the model's section.
    EXPECT_EQ(Chosen(), (QStringList{"Zoom Dome", "4", "COM3", "19240", "EVEN", "RS232"}));

    // A model whose section lacks every key gets the usual connection.
    panel->OnCameraSelected(0);
    Choose(List("deviceList"), "Alpha Head");
    // With nothing in its section, the model gets COM1, 9600, NONE and RS485.
    EXPECT_EQ(Chosen(), (QStringList{"Alpha Head", "0", "COM1", "9600", "NONE", "RS485"}));
    // The port list keeps its state until the communication is chosen.
    EXPECT_TRUE(List("portList")->isEnabled());

    // Choosing the empty model clears all six lists.
    Choose(List("deviceList"), "");
    EXPECT_EQ(Chosen(), (QStringList{"", "", "", "", "", ""}));
}

TEST_F(ChildPantiltTest, ValuesOfTheModelThatAreNoEntriesKeepTheChoice)
{
    Open("[PTZ]\nCount=1\nPtz1=Odd One\n[Odd One]\nKindOfComm=USB\nBaud=115200\nParity=MARK\nComPort=9\n");
    StoreAll(0, {"", "7", "COM2", "4800", "ODD", "RS232"});
    panel->LoadPtz(0);
    Choose(List("deviceList"), "Odd One");
    // None of the model's own values is an entry in its list, so the choices loaded from storage
    // stay; only the id follows the camera, changing from 7 to 0.
    EXPECT_EQ(Chosen(), (QStringList{"Odd One", "0", "COM2", "4800", "ODD", "RS232"}));
}

TEST_F(ChildPantiltTest, CommunicationRS485DisablesThePort)
{
    Open();
    QComboBox* comm = List("commList");
    QComboBox* port = List("portList");
    Choose(comm, "RS485");
    // RS485 turns the port list off, and both RS232 and the empty entry turn it back on.
    EXPECT_FALSE(port->isEnabled());
    Choose(comm, "RS232");
    EXPECT_TRUE(port->isEnabled());
    Choose(comm, "");
    EXPECT_TRUE(port->isEnabled());
}

TEST_F(ChildPantiltTest, LoadShowsStoredEntriesAndStoreWritesThemBack)
{
    // A stored value that is not an entry, such as id 300, COM7 or lower-case "none", shows as
    // empty and is written back empty. The port list is enabled unless the communication is RS485.
    struct Case { const char* name; QStringList stored; QStringList shown; bool portEnabled; } cases[] = {
        {"all known", {"Zoom Dome", "12", "COM2", "2400", "ODD", "RS485"},
         {"Zoom Dome", "12", "COM2", "2400", "ODD", "RS485"}, false},
        {"unknown port and model", {"Gone Model", "300", "COM7", "9600", "none", "RS232"},
         {"", "", "", "9600", "", "RS232"}, true},
        {"all empty", {"", "", "", "", "", ""}, {"", "", "", "", "", ""}, true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreAll(3, c.stored);
        panel->LoadPtz(3);
        EXPECT_EQ(Chosen(), c.shown);
        EXPECT_EQ(List("portList")->isEnabled(), c.portEnabled);
        panel->SavePtz(3);
        EXPECT_EQ(StoredAll(3), c.shown);
    }
}

TEST_F(ChildPantiltTest, NothingStoredLoadsEmptyAndStoresNoChange)
{
    Open();
    panel->LoadPtz(2);
    EXPECT_EQ(Chosen(), (QStringList{"", "", "", "", "", ""}));
    panel->SavePtz(2);
    // Nothing was stored, so saving the empty lists leaves no change pending in the database.
    EXPECT_EQ(GetConfigApp().m_ConfigDB.CheckChanged(), 0u);
}

TEST_F(ChildPantiltTest, ResetSelectsTheEmptyEntries)
{
    Open();
    StoreAll(0, {"Zoom Dome", "12", "COM2", "2400", "ODD", "RS232"});
    panel->LoadPtz(0);
    panel->ResetPtz();
    // Reset empties all six lists, even after loading a full set of stored values.
    EXPECT_EQ(Chosen(), (QStringList{"", "", "", "", "", ""}));
}

} // namespace
