/*
 * Drives the TCP/IP settings dialog through its widgets, found by object name, over a fake adapter
 * layer. Each test sets the fake's reading, delay and failure before opening. Open builds a fresh
 * dialog over a given INetworkAdapters and, for the fake, keys the combo down to an entry. State
 * gathers every address control into one comparable Shown, and Apply waits on IsApplying so the
 * change finishes before the fake's recorded calls are checked. The last suite replaces the fake
 * with CLinuxNetworkAdapters talking to a mock NetworkManager on its own bus, so those tests
 * depend on the devices and connections its SetUp creates.
 */
#include "fakenetworkadapters.h"
#include "mocknetworkmanager.h"
#include "networkmanagersuite.h"
#include "scriptedprompter.h"
#include "settingsfixture.h"

#include "pages/system/setuptcpipdlg.h"
#include "platform/networkmanager.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>
#include <optional>

namespace {

// Builds one adapter record whose description is the text the combo is expected to list: "eth1
// (Office)", or the bare name when the connection is empty. An empty address or gateway string
// leaves that list empty rather than holding a blank entry, which the no-gateway and no-connection
// adapters rely on.
NetworkAdapterInfo Adapter(const char* name, const char* connection, bool dhcp, const char* address, const char* mask,
                           const char* gateway)
{
    NetworkAdapterInfo a;
    a.name = QString::fromLatin1(name);
    a.connection = QString::fromLatin1(connection);
    a.description = a.connection.isEmpty() ? a.name : QStringLiteral("%1 (%2)").arg(a.name, a.connection);
    a.dhcp = dhcp;
    if (*address)
        a.addresses = {{QString::fromLatin1(address), QString::fromLatin1(mask)}};
    if (*gateway)
        a.gateways = {QString::fromLatin1(gateway)};
    return a;
}

// Adapters in the system's order: loopback first, as Linux lists it.
NetworkReading Machine()
{
    NetworkReading reading;
    // Loopback sits at reading index 0, and the dialog leaves it out, so every listed entry sits
    // one below its reading index.
    NetworkAdapterInfo lo = Adapter("lo", "", false, "127.0.0.1", "255.0.0.0", "");
    lo.loopback = true;
    reading.adapters = {lo,
                        Adapter("eth0", "Wired connection 1", true, "192.168.1.20", "255.255.255.0", "192.168.1.1"),
                        Adapter("eth1", "Office", false, "10.1.2.3", "255.255.0.0", "10.1.0.1"),
                        Adapter("eth2", "Lab", false, "172.16.0.9", "255.255.255.0", ""),
                        Adapter("wlan0", "", false, "", "", "")};
    reading.dnsServers = {"10.0.0.53", "8.8.8.8"};
    return reading;
}

// These are combo indices of the listed adapters. The reading index is one higher because of
// loopback, so Fixed is eth1 at reading index 2 and call.adapter is checked against reading index
// entry + 1.
enum Entry { Dhcp = 0, Fixed = 1, NoGateway = 2, NoConnection = 3 };

class TcpipDlgTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Every test starts from the full machine reading. A test that needs another reading
        // changes adapters.reading before calling Open.
        adapters.reading = Machine();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base teardown, so it never outlives the fixture it
        // was opened under.
        dialog.reset();
        SettingsFixture::TearDown();
    }

    // Replaces and destroys any earlier dialog with a new one over the given adapter layer. The
    // parameterless overload below always uses the fake.
    void Open(INetworkAdapters& using_)
    {
        dialog = std::make_unique<CSetupTcpipDlg>(nullptr, using_);
        dialog->show();
    }
    // Selects the entry with keys after showing, so the dialog's own selection handling runs just
    // as it does for a user.
    void Open(int entry = Dhcp)
    {
        Open(adapters);
        Select(entry);
    }

    template <typename T>
    T* Child(const char* name) const
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QLineEdit* Edit(const char* name) const { return Child<QLineEdit>(name); }
    QRadioButton* Radio(const char* name) const { return Child<QRadioButton>(name); }
    QComboBox* List() const { return Child<QComboBox>("adapterCombo"); }
    // A real mouse click goes through the button's signals, which the radio and Apply cases depend
    // on.
    void Click(const char* name) const { QTest::mouseClick(Child<QAbstractButton>(name), Qt::LeftButton); }

    // Steps one arrow key at a time until the index matches. The entry must be a valid index below
    // the count, or the first loop never ends.
    void Select(int entry) const
    {
        List()->setFocus();
        while (List()->currentIndex() < entry)
            QTest::keyClick(List(), Qt::Key_Down);
        while (List()->currentIndex() > entry)
            QTest::keyClick(List(), Qt::Key_Up);
    }

    // Selecting all and deleting clears the old text before typing key by key, so an empty text
    // leaves the field blank.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }

public:
    // What each address control shows, blank when it takes no input.
    struct Shown
    {
        // Every expected Shown literal below follows this field order: four texts, then two radio
        // states, then three enabled flags.
        QString address, mask, gateway, dns;
        bool autoAddress, autoDns;
        bool addressEnabled, autoDnsEnabled, dnsEnabled;
        // The defaulted comparison lets EXPECT_EQ compare a whole screen at once, printed through
        // the operator<< below on failure.
        bool operator==(const Shown&) const = default;
    };

protected:
    // Reads the widgets as they are now. addressEnabled folds the three address edits into one
    // flag that is true only when all three are enabled.
    Shown State() const
    {
        return {Edit("addressEdit")->text(),      Edit("maskEdit")->text(),
                Edit("gatewayEdit")->text(),      Edit("dnsEdit")->text(),
                Radio("autoAddressRadio")->isChecked(), Radio("autoDnsRadio")->isChecked(),
                Edit("addressEdit")->isEnabled() && Edit("maskEdit")->isEnabled() && Edit("gatewayEdit")->isEnabled(),
                Radio("autoDnsRadio")->isEnabled(), Edit("dnsEdit")->isEnabled()};
    }

    // Presses Apply and waits until the dialog has closed or is waiting no more.
    void Apply()
    {
        Click("applyButton");
        // The change runs without blocking the event loop, so qWaitFor spins events for up to ten
        // seconds until IsApplying turns false.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog->IsApplying(); }, 10000));
    }
    // True only when the dialog is hidden and accepted. A cancelled dialog and a still-open one
    // both count as not closed.
    bool Closed() const { return !dialog->isVisible() && dialog->result() == QDialog::Accepted; }

    // Tests set its reading, refreshed reading, delays and failure, and read back the change calls
    // it received.
    FakeNetworkAdapters adapters;
    std::unique_ptr<CSetupTcpipDlg> dialog;
};

// Lets gtest print a Shown when an EXPECT_EQ on State fails.
std::ostream& operator<<(std::ostream& out, const TcpipDlgTest::Shown& s)
{
    return out << '[' << s.address.toStdString() << ' ' << s.mask.toStdString() << ' ' << s.gateway.toStdString() << ' '
               << s.dns.toStdString() << "] auto address " << s.autoAddress << ", auto DNS " << s.autoDns
               << ", address enabled " << s.addressEnabled << ", auto DNS enabled " << s.autoDnsEnabled
               << ", DNS enabled " << s.dnsEnabled;
}

TEST_F(TcpipDlgTest, ListsTheAdaptersInTheSystemsOrderWithoutLoopback)
{
    Open();
    EXPECT_EQ(dialog->windowTitle(), "Internet protocol (TCP/IP) properties");
    EXPECT_EQ(Radio("autoAddressRadio")->text(), "Obtain an IP address automatically");
    QStringList entries;
    for (int i = 0; i < List()->count(); ++i)
        entries << List()->itemText(i);
    EXPECT_EQ(entries, QStringList({"eth0 (Wired connection 1)", "eth1 (Office)", "eth2 (Lab)", "wlan0"}));
    EXPECT_EQ(List()->currentIndex(), 0);
    // Four entries: the five adapters without loopback.
    ASSERT_EQ(dialog->Addresses().size(), 4u);
    const CAddress& fixed = dialog->Addresses()[Fixed];
    EXPECT_EQ(fixed.m_strAdapterName, "eth1");
    EXPECT_EQ(fixed.m_dwAddress, 0x0A010203u);
    EXPECT_EQ(fixed.m_dwMask, 0xFFFF0000u);
    EXPECT_EQ(fixed.m_dwGateway, 0x0A010001u);
    EXPECT_EQ(fixed.m_nDnsAuto, 0) << "neither DHCP nor a system-wide DNS switch";
    // eth0 uses DHCP, so its name server counts as automatic too.
    EXPECT_EQ(dialog->Addresses()[Dhcp].m_nDnsAuto, 1);
    EXPECT_FALSE(Child<QLabel>("statusLabel")->isVisible());
}

TEST_F(TcpipDlgTest, ShowingAnAdapterSetsTheButtonsFromItsRecord)
{
    // Each case opens a fresh dialog and selects its entries in turn. The two-step cases check
    // that switching adapters fully replaces what the earlier adapter showed, including
    // re-enabling or clearing the fields.
    const struct
    {
        const char* what;
        std::vector<int> selections;
        Shown shown;
    } cases[] = {
        {"DHCP: empty disabled fields", {Dhcp}, {"", "", "", "", true, true, false, true, false}},
        {"fixed: its addresses and the system's first name server", {Fixed},
         {"10.1.2.3", "255.255.0.0", "10.1.0.1", "10.0.0.53", false, false, true, false, true}},
        {"no gateway shows 0.0.0.0", {NoGateway},
         {"172.16.0.9", "255.255.255.0", "0.0.0.0", "10.0.0.53", false, false, true, false, true}},
        {"DHCP after fixed", {Fixed, Dhcp}, {"", "", "", "", true, true, false, true, false}},
        {"fixed after DHCP", {Dhcp, Fixed},
         {"10.1.2.3", "255.255.0.0", "10.1.0.1", "10.0.0.53", false, false, true, false, true}},
    };
    for (const auto& c : cases) {
        Open(adapters);
        for (int entry : c.selections)
            Select(entry);
        EXPECT_EQ(State(), c.shown) << c.what;
    }
}

TEST_F(TcpipDlgTest, TheRadioButtonsKeepAddressAndNameServerConsistent)
{
    // Clicks run in order on a fresh dialog and show how the two radio pairs are coupled. A fixed
    // address forces a fixed name server, and an automatic name server forces an automatic
    // address. The opposite choices leave the other pair alone, and an automatic address clears
    // the address texts but keeps the name server text.
    const struct
    {
        const char* what;
        int entry;
        std::vector<const char*> clicks;
        Shown shown;
    } cases[] = {
        {"automatic address clears and disables the address", Fixed, {"autoAddressRadio"},
         {"", "", "", "10.0.0.53", true, false, false, true, true}},
        {"fixed address asks for a fixed name server", Dhcp, {"manualAddressRadio"},
         {"", "", "", "", false, false, true, false, true}},
        {"automatic name server takes an automatic address", Fixed, {"autoAddressRadio", "autoDnsRadio"},
         {"", "", "", "", true, true, false, true, false}},
        {"a fixed name server beside an automatic address can be typed", Dhcp, {"manualDnsRadio"},
         {"", "", "", "", true, false, false, true, true}},
    };
    for (const auto& c : cases) {
        Open(c.entry);
        for (const char* radio : c.clicks)
            Click(radio);
        EXPECT_EQ(State(), c.shown) << c.what;
    }
}

TEST_F(TcpipDlgTest, ApplyChangesTheAddressAndTheNameServerTogetherAndCloses)
{
    // Each case opens, clicks, types and applies. It expects exactly one call to the fake that
    // carries both the address and the name server change for the selected adapter.
    const struct
    {
        const char* what;
        int entry;
        std::vector<const char*> clicks;
        std::vector<std::pair<const char*, const char*>> typed;
        AddressChange address;
        DnsChange dns;
    } cases[] = {
        {"automatic and automatic", Dhcp, {}, {}, {true}, {true}},
        {"fixed as shown", Fixed, {}, {}, {false, 0x0A010203, 0xFFFF0000, 0x0A010001}, {false, 0x0A000035}},
        {"gateway 0.0.0.0 is none", NoGateway, {}, {{"dnsEdit", "8.8.4.4"}}, {false, 0xAC100009, 0xFFFFFF00, 0},
         {false, 0x08080404}},
        {"typed, blank gateway and name server", Dhcp, {"manualAddressRadio"},
         {{"addressEdit", "192.168.7.7"}, {"maskEdit", "255.255.252.0"}}, {false, 0xC0A80707, 0xFFFFFC00, 0}, {false, 0}},
        {"automatic address, fixed name server", Fixed, {"autoAddressRadio"}, {{"dnsEdit", " 1.1.1.1 "}}, {true},
         {false, 0x01010101}},
    };
    for (const auto& c : cases) {
        // The fake's call list persists across cases, so it is cleared before each one.
        adapters.calls.clear();
        Open(c.entry);
        for (const char* radio : c.clicks)
            Click(radio);
        for (const auto& [edit, text] : c.typed)
            Type(Edit(edit), QString::fromLatin1(text));
        Apply();
        EXPECT_TRUE(Closed()) << c.what;
        EXPECT_TRUE(prompter->boxes.isEmpty()) << c.what << ": " << prompter->Texts().join(' ').toStdString();
        ASSERT_EQ(adapters.calls.size(), 1u) << c.what;
        const FakeNetworkAdapters::Call& call = adapters.calls[0];
        EXPECT_EQ(call.adapter, adapters.reading.adapters[c.entry + 1].name) << c.what;
        EXPECT_EQ(call.address.automatic, c.address.automatic) << c.what;
        EXPECT_EQ(call.address.address, c.address.address) << c.what;
        EXPECT_EQ(call.address.mask, c.address.mask) << c.what;
        EXPECT_EQ(call.address.gateway, c.address.gateway) << c.what;
        EXPECT_EQ(call.dns.automatic, c.dns.automatic) << c.what;
        EXPECT_EQ(call.dns.server, c.dns.server) << c.what;
    }
}

TEST_F(TcpipDlgTest, TheDialogWaitsForTheChangeWithoutFreezingAndCannotBeClosedMeanwhile)
{
    // A 400 ms delay keeps the change in flight long enough to inspect the dialog while it runs.
    adapters.delayMs = 400;
    Open(Dhcp);
    // A plain click, not Apply, so the checks below run before the change completes.
    Click("applyButton");
    ASSERT_TRUE(dialog->IsApplying());
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("cancelButton")->isEnabled());
    EXPECT_TRUE(Child<QLabel>("statusLabel")->isVisible());
    EXPECT_EQ(dialog->cursor().shape(), Qt::WaitCursor);
    EXPECT_FALSE(List()->isEnabled()) << "the adapter being changed stays shown";
    EXPECT_FALSE(Radio("manualAddressRadio")->isEnabled());
    // Escape normally rejects a QDialog. During a change it must leave the dialog open.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible()) << "Escape during a change";
    // Once the delayed change succeeds, the dialog accepts and closes on its own and restores the
    // cursor.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !dialog->IsApplying(); }, 10000));
    EXPECT_TRUE(Closed());
    EXPECT_NE(dialog->cursor().shape(), Qt::WaitCursor);
}

TEST_F(TcpipDlgTest, AnAddressThatIsNoneIsRefusedBeforeAnythingRuns)
{
    const struct
    {
        const char* what;
        const char* edit;
        const char* typed;
        const char* reasonPart;
    } cases[] = {
        {"field above 255", "addressEdit", "192.168.1.256", "256 is not a number from 0 to 255"},
        {"three fields", "addressEdit", "192.168.1", "four numbers"},
        {"empty field", "gatewayEdit", "10..0.1", "from 0 to 255"},
        {"no address", "addressEdit", "", "An IP address is needed"},
        {"gap in the mask", "maskEdit", "255.0.255.0", "255.0.255.0 is not a subnet mask"},
        {"no mask", "maskEdit", "", "A subnet mask is needed"},
        {"name server", "dnsEdit", "8.8.8.888", "888 is not a number"},
    };
    for (const auto& c : cases) {
        prompter->boxes.clear();
        adapters.calls.clear();
        Open(Fixed);
        Type(Edit(c.edit), QString::fromLatin1(c.typed));
        // A plain click is enough here: the refusal happens before any change starts, so
        // IsApplying is already false and the fake received no call.
        Click("applyButton");
        EXPECT_FALSE(dialog->IsApplying()) << c.what;
        EXPECT_TRUE(adapters.calls.empty()) << c.what;
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        ASSERT_EQ(prompter->boxes.size(), 1) << c.what;
        EXPECT_TRUE(prompter->boxes[0].text.contains(QLatin1String(c.reasonPart)))
            << c.what << ": " << prompter->boxes[0].text.toStdString();
    }
}

TEST_F(TcpipDlgTest, AFailedChangeIsReportedInNetworkManagersWordsAndTheDialogStaysOpen)
{
    const struct
    {
        const char* what;
        int entry;
        QString failure;
        const char* textPart;
    } cases[] = {
        {"refused", Fixed, "ipv4.gateway: gateway is invalid",
         "Changing the IP settings of eth1 failed.\n\nipv4.gateway: gateway is invalid"},
        {"no connection", NoConnection, "", "no NetworkManager connection"},
    };
    for (const auto& c : cases) {
        prompter->boxes.clear();
        adapters.calls.clear();
        // The no-connection case expects a failure even though its failure string is empty,
        // because wlan0 has no connection name.
        adapters.failure = c.failure;
        Open(c.entry);
        // wlan0 has no address, so valid ones are typed to get past validation and reach the call.
        if (c.entry == NoConnection) {
            Type(Edit("addressEdit"), "192.168.3.3");
            Type(Edit("maskEdit"), "255.255.255.0");
        }
        Apply();
        EXPECT_EQ(adapters.calls.size(), 1u) << c.what;
        // After a failure, every control that Apply disabled becomes usable again and the status
        // label is hidden.
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        EXPECT_TRUE(Child<QPushButton>("applyButton")->isEnabled()) << c.what;
        EXPECT_TRUE(Child<QPushButton>("cancelButton")->isEnabled()) << c.what;
        EXPECT_TRUE(List()->isEnabled()) << c.what;
        EXPECT_FALSE(Edit("addressEdit")->isReadOnly()) << c.what;
        EXPECT_FALSE(Child<QLabel>("statusLabel")->isVisible()) << c.what;
        ASSERT_EQ(prompter->boxes.size(), 1) << c.what;
        EXPECT_TRUE(prompter->boxes[0].text.contains(QLatin1String(c.textPart)))
            << c.what << ": " << prompter->boxes[0].text.toStdString();
    }
}

TEST_F(TcpipDlgTest, WhereNothingCanBeAppliedTheAdaptersAreOnlyShownWithTheReason)
{
    const struct
    {
        const char* what;
        bool adapters;
        QString unavailable;
        const char* status;
    } cases[] = {
        {"no NetworkManager", true, "NetworkManager is not running, so the adapters can only be shown.",
         "NetworkManager is not running, so the adapters can only be shown."},
        {"no adapters", false, "", "No network adapter was found."},
    };
    for (const auto& c : cases) {
        // The reading is rebuilt for each case because the previous case may have shrunk it.
        adapters.reading = Machine();
        adapters.reading.applyUnavailable = c.unavailable;
        if (!c.adapters)
            adapters.reading.adapters.resize(1);  // loopback alone
        Open(adapters);
        // Without NetworkManager the adapters are still listed. With loopback alone the list is
        // empty and the status gives the reason.
        EXPECT_EQ(List()->count(), c.adapters ? 4 : 0) << c.what;
        EXPECT_TRUE(Child<QLabel>("statusLabel")->isVisible()) << c.what;
        EXPECT_EQ(Child<QLabel>("statusLabel")->text(), c.status) << c.what;
        EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled()) << c.what;
        for (const char* radio : {"autoAddressRadio", "manualAddressRadio", "autoDnsRadio", "manualDnsRadio"})
            EXPECT_FALSE(Radio(radio)->isEnabled()) << c.what << ' ' << radio;
        for (const char* edit : {"addressEdit", "maskEdit", "gatewayEdit", "dnsEdit"})
            EXPECT_TRUE(Edit(edit)->isReadOnly()) << c.what << ' ' << edit;
        // Cancel stays usable, so the dialog can still be left without any change call.
        Click("cancelButton");
        EXPECT_FALSE(dialog->isVisible()) << c.what;
        EXPECT_TRUE(adapters.calls.empty()) << c.what;
    }
}

// The kernel's view first, with connections still unknown.
NetworkReading KernelView()
{
    NetworkReading reading = Machine();
    for (NetworkAdapterInfo& a : reading.adapters) {
        a.connection.clear();
        a.description = a.name;
    }
    // waiting marks this reading as provisional. The tests pair it with adapters.refreshed, which
    // arrives after refreshDelayMs.
    reading.waiting = true;
    reading.applyUnavailable = "NetworkManager is still being asked about the adapters.";
    return reading;
}

TEST_F(TcpipDlgTest, TheDialogOpensAtOnceAndFillsInAsTheReadingComes)
{
    adapters.reading = KernelView();
    adapters.refreshed = Machine();
    // The full reading arrives 200 ms after opening.
    adapters.refreshDelayMs = 200;
    Open(Fixed);
    EXPECT_TRUE(dialog->IsWaiting());
    // Before the refresh, descriptions are bare names and every control is read-only.
    EXPECT_EQ(List()->currentText(), "eth1");
    EXPECT_TRUE(Child<QLabel>("statusLabel")->isVisible());
    EXPECT_TRUE(Child<QLabel>("statusLabel")->text().startsWith("NetworkManager is still being asked"));
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_FALSE(Radio("manualAddressRadio")->isEnabled());
    EXPECT_TRUE(Edit("addressEdit")->isReadOnly());

    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->IsWaiting(); }, 5000));
    // The selection stays on eth1 although its text changed when the connections became known.
    EXPECT_EQ(List()->currentText(), "eth1 (Office)") << "the adapter shown stays shown";
    EXPECT_EQ(List()->itemText(0), "eth0 (Wired connection 1)");
    EXPECT_FALSE(Child<QLabel>("statusLabel")->isVisible());
    EXPECT_TRUE(Child<QPushButton>("applyButton")->isEnabled());
    EXPECT_TRUE(Radio("manualAddressRadio")->isEnabled());
    EXPECT_FALSE(Edit("addressEdit")->isReadOnly());
    EXPECT_EQ(State(), (Shown{"10.1.2.3", "255.255.0.0", "10.1.0.1", "10.0.0.53", false, false, true, false, true}));
}

TEST_F(TcpipDlgTest, AnAdaptersOwnNameServerAndFixedServersComeFromItsReading)
{
    adapters.reading.adapters[1].fixedNameServers = true;  // DHCP, name server typed
    adapters.reading.adapters[1].nameServers = {"192.168.1.53"};
    adapters.reading.adapters[2].nameServers = {"10.1.0.53", "10.1.0.54"};
    Open(Dhcp);
    // eth0 uses DHCP but has a fixed name server, so the address side stays automatic while the
    // DNS side is manual and shows the adapter's own server.
    EXPECT_EQ(State(), (Shown{"", "", "", "192.168.1.53", true, false, false, true, true}));
    Select(Fixed);
    // Only the first of an adapter's own servers is shown.
    EXPECT_EQ(Edit("dnsEdit")->text(), "10.1.0.53");
    Select(NoGateway);
    EXPECT_EQ(Edit("dnsEdit")->text(), "10.0.0.53") << "the system's first where the adapter has none of its own";
}

TEST_F(TcpipDlgTest, WhileNetworkManagerIsAwaitedTheDialogCanBeClosed)
{
    adapters.reading = KernelView();
    adapters.refreshed = Machine();
    adapters.refreshDelayMs = 300;
    Open(Dhcp);
    Click("cancelButton");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Destroying the dialog before the 300 ms reply arrives checks that the late answer raises no
    // message box.
    dialog.reset();
    QTest::qWait(400);  // the answer comes to no one
    EXPECT_TRUE(prompter->boxes.isEmpty());
}

TEST_F(TcpipDlgTest, EveryControlHasAnAccessibleNameAndTakesTheKeyboardFocus)
{
    Open(Fixed);
    QList<QWidget*> controls;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w))
            controls << w;
    // One combo, four edits, four radios, Apply and Cancel.
    EXPECT_EQ(controls.size(), 11);
    for (QWidget* w : controls) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_TRUE(accessible) << w->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    }
    // Tab reaches every control that takes input.
    List()->setFocus();
    QSet<QString> reached;
    // Presses Tab at most 20 times and records each focused control. The loop ends early if no
    // widget has the focus.
    for (int i = 0; i < 20 && dialog->focusWidget(); ++i) {
        reached << dialog->focusWidget()->objectName();
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    }
    for (const char* name : {"adapterCombo", "addressEdit", "maskEdit", "gatewayEdit", "dnsEdit", "applyButton", "cancelButton"})
        EXPECT_TRUE(reached.contains(name)) << name;
    // Only the checked radio of an exclusive pair is a Tab stop, so either one may be the one
    // reached.
    EXPECT_TRUE(reached.contains("manualAddressRadio") || reached.contains("autoAddressRadio"));
    EXPECT_TRUE(reached.contains("manualDnsRadio") || reached.contains("autoDnsRadio"));
}

// Without a bus the kernel's interfaces are listed and nothing can be applied.
TEST_F(TcpipDlgTest, TheMachinesOwnAdaptersWithoutNetworkManager)
{
    // The expected list is Qt's own view of the interfaces, in Qt's order, with loopback removed.
    QStringList interfaces;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces())
        if (!nic.flags().testFlag(QNetworkInterface::IsLoopBack))
            interfaces << nic.name();
    // A QDBusConnection built from a name alone is not connected, so every NetworkManager request
    // fails and the dialog reports an unreachable bus.
    CLinuxNetworkAdapters real(CLinuxNetworkAdapters::Files(), QDBusConnection(QStringLiteral("never connected")),
                               CNetworkManager::kTimeoutMs);
    Open(real);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->IsWaiting(); }, 5000));
    QStringList listed;
    for (int i = 0; i < List()->count(); ++i)
        listed << List()->itemText(i);
    EXPECT_EQ(listed, interfaces);
    EXPECT_TRUE(Child<QLabel>("statusLabel")->text().contains("The system bus cannot be reached"))
        << Child<QLabel>("statusLabel")->text().toStdString();
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    // The dialog is destroyed before the local adapter layer it was opened over.
    dialog.reset();
}

// The real layer against python-dbusmock's NetworkManager on a bus of its own.
class TcpipDlgNetworkManagerTest : public NetworkManagerSuite<TcpipDlgTest>
{
protected:
    void SetUp() override
    {
        NetworkManagerSuite::SetUp();
        // When the base suite skips, nothing else is set up.
        if (IsSkipped())
            return;
        // nmt0 gets a manual Office connection and nmt1 a DHCP one. Both are added as active,
        // which the ActivateConnection count below includes.
        fixedDevice = mock->AddDevice("dev0", "nmt0", MockNetworkManager::Ip4{{{"192.168.1.20", 24}}, "192.168.1.1", {"192.168.1.53"}});
        const QString dhcpDevice = mock->AddDevice("dev1", "nmt1", MockNetworkManager::Ip4{{{"10.0.0.7", 8}}, "10.0.0.1", {"10.0.0.53"}});
        fixedConnection = mock->AddConnection(
            fixedDevice, MockNetworkManager::WiredSettings("Office", "manual", {{"192.168.1.20", 24}}, "192.168.1.1", {0xC0A80135}, true), true);
        mock->AddConnection(dhcpDevice, MockNetworkManager::WiredSettings("Wired connection 1", "auto"), true);
        // The real layer is created only after the mock holds its devices and connections.
        real = std::make_unique<CLinuxNetworkAdapters>(CLinuxNetworkAdapters::Files(), mock->Bus(), CNetworkManager::kTimeoutMs);
    }
    void TearDown() override
    {
        // The dialog goes before the real layer it was opened over.
        TcpipDlgTest::TearDown();
        real.reset();
    }

    QString fixedDevice, fixedConnection;
    std::unique_ptr<CLinuxNetworkAdapters> real;
};

TEST_F(TcpipDlgNetworkManagerTest, ListsChangesAndReportsARefusalThroughNetworkManager)
{
    Open(*real);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->IsWaiting(); }, 5000));
    ASSERT_EQ(List()->count(), 2);
    EXPECT_EQ(List()->itemText(0), "nmt0 (Office)");
    EXPECT_EQ(List()->itemText(1), "nmt1 (Wired connection 1)");
    // The /24 prefix is shown as mask 255.255.255.0.
    EXPECT_EQ(State(), (Shown{"192.168.1.20", "255.255.255.0", "192.168.1.1", "192.168.1.53", false, false, true, false, true}));
    Select(1);
    EXPECT_TRUE(Radio("autoAddressRadio")->isChecked()) << "DHCP";
    Select(0);

    Type(Edit("addressEdit"), "192.168.1.30");
    Type(Edit("dnsEdit"), "9.9.9.9");
    Apply();
    EXPECT_TRUE(Closed()) << prompter->Texts().join(' ').toStdString();
    // Exactly one Update reached the Office connection. Its settings argument is unpacked to check
    // the ipv4 data that was sent.
    const auto updates = mock->Calls(fixedConnection, "Update");
    ASSERT_EQ(updates.size(), 1);
    const auto sent = qdbus_cast<MockNetworkManager::Settings>(updates[0].arguments.value(0).value<QDBusArgument>());
    const auto addresses = qdbus_cast<QList<QVariantMap>>(sent.value("ipv4").value("address-data").value<QDBusArgument>());
    ASSERT_EQ(addresses.size(), 1);
    EXPECT_EQ(addresses[0].value("address").toString(), "192.168.1.30");
    EXPECT_EQ(addresses[0].value("prefix").toUInt(), 24u);
    // DNS goes as a list of integers in network byte order, hence qToBigEndian on 9.9.9.9.
    EXPECT_EQ(qdbus_cast<QList<uint>>(sent.value("ipv4").value("dns").value<QDBusArgument>()), QList<uint>{qToBigEndian(0x09090909u)});
    EXPECT_EQ(mock->Calls(MockNetworkManager::kManagerPath, "ActivateConnection").size(), 3) << "two set-up activations and the change";

    // Replacing Update with a method that raises makes the next change fail. Its message becomes
    // the second paragraph of the box.
    mock->AddMethod(fixedConnection, MockNetworkManager::kConnection,
                    {"Update", "a{sa{sv}}", "",
                     "raise dbus.exceptions.DBusException('ipv4.addresses: 192.168.1.31 is in use', "
                     "name='org.freedesktop.NetworkManager.Settings.Connection.InvalidProperty')"});
    // A new dialog replaces the accepted one for the second change.
    Open(*real);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog->IsWaiting(); }, 5000));
    Type(Edit("addressEdit"), "192.168.1.31");
    Apply();
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(prompter->boxes.size(), 1);
    EXPECT_EQ(prompter->boxes[0].text, "Changing the IP settings of nmt0 failed.\n\nipv4.addresses: 192.168.1.31 is in use");
}

TEST_F(TcpipDlgNetworkManagerTest, ASlowNetworkManagerLeavesTheDialogUsable)
{
    // Delaying the device list by 1.6 s keeps the dialog waiting past the one-second mark of its
    // counter.
    mock->DelayGetDevices(1600);
    Open(*real);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsWaiting());
    EXPECT_FALSE(Child<QPushButton>("applyButton")->isEnabled());
    // The wait is shown as such, and counted.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Child<QLabel>("statusLabel")->text().endsWith("(1 s)"); }, 5000))
        << Child<QLabel>("statusLabel")->text().toStdString();
    ASSERT_TRUE(dialog->IsWaiting());
    // Cancel works while the reply is still outstanding, and the dialog is still waiting after it
    // closes.
    Click("cancelButton");
    EXPECT_FALSE(dialog->isVisible()) << "the click is handled while the answer is awaited";
    EXPECT_TRUE(dialog->IsWaiting());
}

} // namespace
