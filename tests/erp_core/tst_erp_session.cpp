// The session over real HTTP against the fake server, a real settings file in a temporary folder and the
// real credential store. Run a second time with the credential store unreachable (ERP_TEST_NO_KEYRING set,
// D-Bus pointing nowhere): the token then lives for the run only.
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Every token in these tests carries this mark, so that no output and no file may hold one.
const QString kMark = QStringLiteral("sekret");
// The tests keep their entries under a service name of their own, different from the default
// "tarvic_quarn" that credentialStoreBackend() checks, so their removals never touch an entry kept
// under the default name.
const QString kService = QStringLiteral("tarvic_quarn_test_session");

// Filled by captureMessages() for the whole process and emptied at the end of init(), so that
// during a test it holds that test's output alone. cleanup() and theLogSaysEachStepAndNoSecret()
// read it.
QStringList g_messages;
QtMessageHandler g_previousHandler = nullptr;

// Records each message and then hands it on to the handler that was installed before, so QtTest
// still prints and counts messages as usual.
void captureMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category goes in front, as in "erp.session: signed in". The lines() helper of the log
    // test picks messages by this "category:" prefix, so both must keep the same form.
    g_messages.append(QString::fromLatin1(context.category ? context.category : "") + QStringLiteral(": ") + message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Only the presence of the variable counts. An empty value or "0" also selects the run without a
// credential store.
bool noKeyringRun()
{
    return qEnvironmentVariableIsSet("ERP_TEST_NO_KEYRING");
}

// A request given this answer ends only when some time limit on the client's or session's side
// runs out, which is what the tests of those limits need.
FakeResponse silent()
{
    FakeResponse r;
    r.neverAnswer = true;
    return r;
}

QJsonObject userJson(qint64 id, const QString &name)
{
    return QJsonObject{{"id", id}, {"name", name}, {"email", name + "@example.cn"}};
}

// The full profile of a successful sign-in: two stores with 5 as the current one, two permissions
// and the plugin "pos". Tests change single keys with insert() or remove() before serving it.
// Store 6 has no code, and nothing in here leads to "lot_expiry", which tests use as the sign that
// a bootstrap was applied.
QJsonObject loginAnswer(const QString &token)
{
    return QJsonObject{{"token", token},
                       {"user", userJson(1, "王芳")},
                       {"enterprise", QJsonObject{{"name", "鸢尾商贸"}, {"plan", "pro"}}},
                       {"stores", QJsonArray{QJsonObject{{"id", 5}, {"name", "总店"}, {"code", "S5"}},
                                             QJsonObject{{"id", 6}, {"name", "分店"}}}},
                       {"current_store", QJsonObject{{"id", 5}, {"name", "总店"}, {"code", "S5"}}},
                       {"permissions", QJsonArray{"sales.view", "stock.view"}},
                       {"plugins", QJsonArray{"pos"}}};
}

// The permissions differ on purpose from those of loginAnswer(): "finance.view" stands here where
// the sign-in has "stock.view". A test can therefore tell from the session's permissions which of
// the two answers was applied.
QJsonObject bootstrapAnswer(QJsonArray stores, QJsonArray plugins = {})
{
    return QJsonObject{
        {"data", QJsonObject{{"permissions", QJsonObject{{"names", QJsonArray{"sales.view", "finance.view"}}}},
                             {"industry_modules", QJsonObject{{"plugins", plugins}}},
                             {"stores", stores}}}};
}

// A credential store object as a new run makes it. A child run against a hung credential store gets a short
// limit (ERP_TEST_KEYRING_LIMIT_MS).
std::unique_ptr<CredentialStore> newStore()
{
    auto store = std::make_unique<CredentialStore>(kService);
    bool ok = false;
    // When the variable is unset or is not a number, ok becomes false and the store keeps its own
    // default limit. Without that check a 0 would be set as the limit.
    const int limit = qEnvironmentVariableIntValue("ERP_TEST_KEYRING_LIMIT_MS", &ok);
    if (ok)
        store->setLimit(std::chrono::milliseconds(limit));
    return store;
}

// The one entry under the test service, read straight from the credential store.
std::optional<QString> storedToken()
{
    // A new object is used for each read because a store that cannot reach the system keeps the
    // token in its own memory. Asking m_credentials would then find a token that no later run
    // could see.
    const std::unique_ptr<CredentialStore> fresh = newStore();
    return QCoro::waitFor(fresh->read(ErpSession::kTokenKey));
}

} // namespace

// The fixture for all session tests. init() gives each test its own folder, server, preferences
// and credential store object, and makeRun() builds a client and session on top of them. A test
// usually prepares the stored state first, then the server's answers, then calls makeRun(), and
// drives the session's coroutines with QCoro::waitFor. cleanup() afterwards checks every test for
// leaked tokens.
class TestErpSession : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the private slots by name: this one runs once before all tests, init() and
    // cleanup() run around each test and each data row, and a slot ending in _data supplies the
    // rows for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void preferenceStoreKeepsTypes();
    void preferenceStoreReadsHandWrittenFile();
    void preferenceChangesSurviveAnImmediateQuit();
    void credentialStoreBackend();
    void recordReaders_data();
    void recordReaders();

    void restoreWithoutTokenSendsNothing();
    void restoreSignsInFromTheServer();
    void restoreWithoutAKeptProfileAsksNoServer();
    void restoreSilentServerStartsFromCache_data();
    void restoreSilentServerStartsFromCache();
    void restoreRefusedConnectionStartsFromCache();
    void restoreRefusedTokenClearsTheSession_data();
    void restoreRefusedTokenClearsTheSession();
    void restoreSecondBootstrapIsBounded();
    void restoreUnreadableAnswerStartsFromCache();

    void loginSendsTheExactBody_data();
    void loginSendsTheExactBody();
    void loginFailures_data();
    void loginFailures();
    void loginTokenShapes_data();
    void loginTokenShapes();
    void loginAppliesAndPersistsTheProfile();
    void oversizedProfileTextsAreCut();
    void loginSurvivesAnUnreadableBootstrap();
    void loginSaysItChangedOnceWhenComplete();
    void loginRemembersTheTokenWhileTheBootstrapIsRead();
    void loginIsShownBeforeTheCredentialStoreAnswers();
    void loginRefusedByTheBootstrapKeepsNothing();
    void permissionShapes_data();
    void permissionShapes();
    void lotExpiryComesOnlyFromTheBootstrap_data();
    void lotExpiryComesOnlyFromTheBootstrap();
    void bootstrapWithoutTheCurrentStoreSwitchesToItsFirst();

    void restartAfterSwitchStoreRestoresThatStore();
    void restartAfterSignOutStartsSignedOut();
    void signOutIsBoundedAndBestEffort_data();
    void signOutIsBoundedAndBestEffort();
    void failedRenewalSignsOutSilently();
    void renewalStoresTheNewToken();
    void unreachableCredentialStoreKeepsTheTokenForThisRunOnly();
    void sessionDestroyedDuringSignIn();
    void hungCredentialStoreDoesNotHangStartUp();
    void theLogSaysEachStepAndNoSecret();

private:
    // A session over the fixture's preferences and credential store, with its own client.
    struct Run {
        // Declared before the session because the session is built over a reference to this
        // client. Members are destroyed in reverse order, so the session always goes first.
        std::unique_ptr<ErpApiClient> client;
        std::unique_ptr<ErpSession> session;
    };
    // Builds on the m_prefs and m_credentials of that moment. A test that replaces either one must
    // do so before this call, or the session would hold a reference to a destroyed object.
    Run makeRun(int sendLimitMs = 2000, int retryBaseMs = 20);
    bool signIn(Run &run, const QString &token);
    // Replaces m_prefs with a store over a new file holding this text. Values set on the earlier
    // m_prefs are not in the new file, so a test calls this before it sets any.
    void writePrefsFile(const QByteArray &text);
    QByteArray prefsFileBytes();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<PreferenceStore> m_prefs;
    std::unique_ptr<CredentialStore> m_credentials;
    QString m_prefsPath;
    // Counts on through the whole process and is never set back, so no two tests share a
    // preference file name.
    int m_fileNumber = 0;
};

// Finds out once whether the credential store can be reached and compares that with the kind of
// run that was asked for. A failure here makes QtTest skip the tests, rather than letting them
// check the wrong branch of noKeyringRun().
void TestErpSession::initTestCase()
{
    g_previousHandler = qInstallMessageHandler(captureMessages);
    const std::unique_ptr<CredentialStore> probe = newStore();
    // The store is asked to do real work before isMemoryOnly() is read, because reachability shows
    // only when something is written. The probe entry has its own key and is removed again.
    QCoro::waitFor(probe->write(QStringLiteral("probe"), QStringLiteral("x")));
    QCoro::waitFor(probe->remove(QStringLiteral("probe")));
    if (noKeyringRun())
        QVERIFY2(probe->isMemoryOnly(), "the credential store was expected to be unreachable");
    else
        QVERIFY2(!probe->isMemoryOnly(), "no credential store: run inside dbus-run-session with gnome-keyring-daemon");
}

// Leaves no state from an earlier test: a new folder, server and preference file, and no token
// under the test service.
void TestErpSession::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // A new file for every test: the settings cache of one file is shared inside a process.
    m_prefsPath = m_dir->filePath(QStringLiteral("prefs-%1.conf").arg(++m_fileNumber));
    m_server = std::make_unique<FakeServer>();
    m_prefs = std::make_unique<PreferenceStore>(m_prefsPath);
    m_credentials = newStore();
    // The system's credential store outlives the process, so a token from a run that was broken
    // off could still be there. The check after it reads through a separate store object to prove
    // the entry is really gone.
    QCoro::waitFor(m_credentials->remove(ErpSession::kTokenKey));
    QVERIFY(!storedToken());
    // Done last, so that messages from the preparation do not count as output of the test.
    g_messages.clear();
}

// Holds the rule that covers all tests: a token marked with kMark may appear neither in a message
// nor in the preference file. New tests get this check without doing anything, as long as their
// tokens begin with kMark.
void TestErpSession::cleanup()
{
    for (const QString &m : std::as_const(g_messages))
        QVERIFY2(!m.contains(kMark), qPrintable(QStringLiteral("a token reached the output: ") + m));
    // prefsFileBytes() syncs the store first, so changes that were still waiting to be written are
    // searched as well.
    QVERIFY2(!prefsFileBytes().contains(kMark.toUtf8()), "a token reached the preference file");
    if (m_credentials)
        QCoro::waitFor(m_credentials->remove(ErpSession::kTokenKey));
    // The folder goes last: destroying m_dir deletes it with the preference file in it, so the
    // preference store must have finished with that file by then.
    m_credentials.reset();
    m_prefs.reset();
    m_server.reset();
    m_dir.reset();
}

// Makes one start of the program: a client pointed at the fake server and a session over the
// fixture's stores. Calling it twice in a test imitates a restart, since only the preferences and
// the credential store carry over.
TestErpSession::Run TestErpSession::makeRun(int sendLimitMs, int retryBaseMs)
{
    Run run;
    run.client = m_server->makeClient(sendLimitMs, retryBaseMs);
    run.session = std::make_unique<ErpSession>(*run.client, *m_prefs, *m_credentials);
    ErpSession::Timing t;
    // Short limits keep the tests quick, and the timing checks depend on them: a restore that
    // waits for a silent server must take about 400 ms and a sign-out about 300 ms. Changing a
    // value here means changing the bounds of 390 and 290 in those tests.
    t.restoreLimit = 400ms;
    t.logoutLimit = 300ms;
    t.refreshLimit = 2000ms;
    run.session->setTiming(t);
    return run;
}

// Sets only the answer to the sign-in itself. What the bootstrap answers is up to the test and
// must be set before this call, because login() asks for it before it finishes.
bool TestErpSession::signIn(Run &run, const QString &token)
{
    m_server->onJson("POST", "/login", loginAnswer(token));
    return QCoro::waitFor(run.session->login(QStringLiteral("wang@example.cn"), QString(), QStringLiteral("pw")));
}

void TestErpSession::writePrefsFile(const QByteArray &text)
{
    // Written before any store opens the file.
    m_prefs.reset();
    // The number goes up again because init() has already opened a store on the earlier name in
    // this process. Writing to that file could leave the new store reading remembered settings
    // instead of this text.
    m_prefsPath = m_dir->filePath(QStringLiteral("prefs-%1.conf").arg(++m_fileNumber));
    QFile f(m_prefsPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    m_prefs = std::make_unique<PreferenceStore>(m_prefsPath);
}

// The raw bytes of the file, not the store's view of it, so that a test can look for text under
// any key. A file that does not exist yet gives an empty array.
QByteArray TestErpSession::prefsFileBytes()
{
    // Without the sync the file could lag behind the store, and a search for a leaked token would
    // pass on old content.
    if (m_prefs)
        m_prefs->sync();
    QFile f(m_prefsPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Writes values that the INI format could easily turn into something else and reads them through a
// second store.
void TestErpSession::preferenceStoreKeepsTypes()
{
    // In an INI file of QSettings a comma separates list items, and "@Invalid()" stands for a
    // value that is not there. Both must come back as the plain text they were.
    m_prefs->setText("t", "当前门店, 一");
    m_prefs->setText("at", "@Invalid()");
    // This is 2^53 + 1, the first whole number a double cannot hold. Passing through a double
    // would give 9007199254740992, so the comparison shows that large ids keep their last digit.
    m_prefs->setInteger("n", 9007199254740993LL);
    // An empty list must stay apart from an absent key: "empty" reads back as a list with no
    // items, while "missing" reads back as nothing.
    m_prefs->setTextList("empty", {});
    // One item with a comma inside must come back as one item, not as "a" and "b".
    m_prefs->setTextList("one", {"a,b"});
    m_prefs->setTextList("many", {"sales.view", "@x", "维吾尔 ئۇيغۇر"});
    m_prefs->sync();

    // A second store over the same file, opened after the writes (a new run reads the same).
    PreferenceStore again(m_prefsPath);
    QCOMPARE(again.text("t"), QStringLiteral("当前门店, 一"));
    QCOMPARE(again.text("at"), QStringLiteral("@Invalid()"));
    QCOMPARE(again.integer("n"), 9007199254740993LL);
    QCOMPARE(again.textList("empty"), QStringList());
    QCOMPARE(again.textList("one"), QStringList{"a,b"});
    QCOMPARE(again.textList("many"), (QStringList{"sales.view", "@x", "维吾尔 ئۇيغۇر"}));
    QVERIFY(!again.text("missing"));
    QVERIFY(!again.integer("missing"));
    QVERIFY(!again.textList("missing"));
    // A key that exists but holds other text is no integer, so the reader gives nothing instead of
    // 0.
    QVERIFY(!again.integer("t"));
    again.remove("t");
    QVERIFY(!again.contains("t"));

    // Only the path is looked at. Nothing is set on this store, so the user's real settings stay
    // as they are.
    PreferenceStore defaults;
    QVERIFY2(defaults.fileName().endsWith(QLatin1String("/tarvic/tarvic_quarn.conf")), qPrintable(defaults.fileName()));
}

// People may edit the settings file by hand, with unquoted lists, single values and stray text.
// The typed readers must accept what is clear and give nothing for what is not.
void TestErpSession::preferenceStoreReadsHandWrittenFile()
{
    writePrefsFile("[General]\n"
                   "erp_api_base_url=http://erp.example.cn/api\n"
                   "erp_current_store_id=12\n"
                   "bad_id=1x2\n"
                   "octal=010\n"
                   "erp_permissions=sales.view, stock.view\n"
                   "single=sales.view\n"
                   "empty=@Invalid()\n"
                   "name=\"a, b\"\n");
    QCOMPARE(m_prefs->text("erp_api_base_url"), QStringLiteral("http://erp.example.cn/api"));
    QCOMPARE(m_prefs->integer("erp_current_store_id"), 12);
    // "1x2" is rejected as a whole. A reader that stopped at the first wrong character would have
    // returned 1.
    QVERIFY(!m_prefs->integer("bad_id"));
    // Leading zeros do not switch to octal: "010" is 10, not 8.
    QCOMPARE(m_prefs->integer("octal"), 10);
    QCOMPARE(m_prefs->textList("erp_permissions"), (QStringList{"sales.view", "stock.view"}));
    // A list of one item looks like plain text in the file, so a single text has to count as a
    // list with that one item.
    QCOMPARE(m_prefs->textList("single"), QStringList{"sales.view"});
    // A list written as "@Invalid()" is present and empty, which differs from the missing keys of
    // the test above.
    QCOMPARE(m_prefs->textList("empty"), QStringList());
    // Quotation marks keep the comma inside the text. Without them the same line would be read as
    // a list, as for erp_permissions.
    QCOMPARE(m_prefs->text("name"), QStringLiteral("a, b"));
}

// Checks that destroying the session and the preference store is enough to get every change into
// the file, with no return to the event loop in between.
void TestErpSession::preferenceChangesSurviveAnImmediateQuit()
{
    {
        Run run = makeRun();
        QVERIFY(signIn(run, kMark + "-quit"));
        // Many switches in a row: the file ends with the last one, not with one on the way.
        for (int id = 1; id <= 40; ++id) {
            ErpStore store;
            store.id = id;
            store.name = QStringLiteral("门店%1").arg(id);
            QCoro::waitFor(run.session->switchStore(store));
        }
        // Another store opened over the file while the writes may still be on their way reads them.
        PreferenceStore beside(m_prefsPath);
        QCOMPARE(beside.integer(ErpSession::kStoreIdKey), 40);
        m_prefs->setText(QStringLiteral("last_page"), QStringLiteral("库存"));
        m_prefs->remove(ErpSession::kPluginsKey);
        // The console quits at once: the session and the store end before any event is handled.
        run.session.reset();
        // The session has to go first, since it was built over a reference to this store.
        // Destroying the store is the last chance for its waiting changes to reach the file.
        m_prefs.reset();
    }
    PreferenceStore again(m_prefsPath);
    QCOMPARE(again.integer(ErpSession::kStoreIdKey), 40);
    QCOMPARE(again.text(ErpSession::kStoreNameKey), QStringLiteral("门店40"));
    QCOMPARE(again.text(QStringLiteral("last_page")), QStringLiteral("库存"));
    // The user and the permissions come from the sign-in before the forty switches, so switching
    // stores must leave the rest of the profile in place.
    QVERIFY(again.text(ErpSession::kUserKey));
    QVERIFY(again.textList(ErpSession::kPermissionsKey));
    // A removal has to survive the quick end just as a written value does.
    QVERIFY(!again.contains(ErpSession::kPluginsKey));
    m_prefs = std::make_unique<PreferenceStore>(m_prefsPath);
}

// Follows one token through write, read and remove, and checks at each step what the object itself
// sees and what a new process would see.
void TestErpSession::credentialStoreBackend()
{
    // The service and the key together name the entry in the system's store. If either changed,
    // tokens saved under the present names would no longer be found and users would have to sign
    // in again, so both are fixed here.
    QCOMPARE(CredentialStore::defaultService(), QStringLiteral("tarvic_quarn"));
    QCOMPARE(ErpSession::kTokenKey, QStringLiteral("erp_auth_token"));

    const QString token = kMark + "-store";
    // write() returns true only when the system store took the token. Without one it returns
    // false, yet the read two lines further on still finds the token, because the object keeps it
    // in memory.
    const bool kept = QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, token));
    QCOMPARE(kept, !noKeyringRun());
    QCOMPARE(m_credentials->isMemoryOnly(), noKeyringRun());
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), token);
    // Another process (a new store object) sees it only through the system store.
    if (noKeyringRun())
        QVERIFY(!storedToken());
    else
        QCOMPARE(storedToken(), token);
    QCoro::waitFor(m_credentials->remove(ErpSession::kTokenKey));
    // Gone for this object and for a new one: a removal must clear the copy in memory as well as
    // the stored entry.
    QVERIFY(!QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)));
    QVERIFY(!storedToken());

    // Built memory-only, it never touches the system store.
    CredentialStore memory(kService, CredentialStore::Backend::MemoryOnly);
    // In a run with a working system store this shows that false does not mean failure of the
    // store, just that the token was not kept beyond this object. The read gives it back, and
    // storedToken() finds nothing.
    QVERIFY(!QCoro::waitFor(memory.write(ErpSession::kTokenKey, token)));
    QCOMPARE(QCoro::waitFor(memory.read(ErpSession::kTokenKey)), token);
    QVERIFY(!storedToken());
}

// Each row gives the JSON from a server and either the record it should become or the exact
// message naming the field that could not be read.
void TestErpSession::recordReaders_data()
{
    QTest::addColumn<QString>("kind"); // "user" or "store"
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QJsonObject>("expected"); // user: toJson of the record; store: its fields; empty: fails
    QTest::addColumn<QString>("error");

    // Three rules in one row: an id of 3.9 is cut to 3, "username" fills in when there is no
    // "name", and the name inside the "department" object wins over "department_name", so "x" is
    // ignored.
    QTest::newRow("user username, department object") << "user"
                                                      << QJsonObject{{"id", 3.9},
                                                                     {"username", "lei"},
                                                                     {"department", QJsonObject{{"name", "财务部"}}},
                                                                     {"department_name", "x"}}
                                                      << QJsonObject{{"id", 3},
                                                                     {"name", "lei"},
                                                                     {"email", QJsonValue()},
                                                                     {"phone", QJsonValue()},
                                                                     {"avatar", QJsonValue()},
                                                                     {"position", QJsonValue()},
                                                                     {"department_name", "财务部"}}
                                                      << QString();
    // A null counts as absent: the null name falls back to "username", whose number 42 becomes the
    // text "42", and the null id becomes 0.
    QTest::newRow("user null name, numeric username, null id") << "user"
                                                               << QJsonObject{{"id", QJsonValue()},
                                                                              {"name", QJsonValue()},
                                                                              {"username", 42},
                                                                              {"phone", "138"},
                                                                              {"department_name", "店务"}}
                                                               << QJsonObject{{"id", 0},
                                                                              {"name", "42"},
                                                                              {"email", QJsonValue()},
                                                                              {"phone", "138"},
                                                                              {"avatar", QJsonValue()},
                                                                              {"position", QJsonValue()},
                                                                              {"department_name", "店务"}}
                                                               << QString();
    // An empty object is still a readable user, with id 0, an empty name and null for the rest.
    // Only a wrong type makes reading fail, not an absent field.
    QTest::newRow("user nothing") << "user" << QJsonObject{}
                                  << QJsonObject{{"id", 0},
                                                 {"name", ""},
                                                 {"email", QJsonValue()},
                                                 {"phone", QJsonValue()},
                                                 {"avatar", QJsonValue()},
                                                 {"position", QJsonValue()},
                                                 {"department_name", QJsonValue()}}
                                  << QString();
    // Numbers may turn into text for a name, but text never turns into a number for an id, even
    // when it looks like one.
    QTest::newRow("user id as text") << "user" << QJsonObject{{"id", "3"}} << QJsonObject{}
                                     << QStringLiteral("用户资料中字段“id”的类型不正确");
    QTest::newRow("user avatar object") << "user" << QJsonObject{{"avatar", QJsonObject{}}} << QJsonObject{}
                                        << QStringLiteral("用户资料中字段“avatar”的类型不正确");
    // The message gives the full path "department.name", so that it is not mistaken for the user's
    // own name.
    QTest::newRow("user department name number")
        << "user" << QJsonObject{{"department", QJsonObject{{"name", 1}}}} << QJsonObject{}
        << QStringLiteral("用户资料中字段“department.name”的类型不正确");
    QTest::newRow("store")
        << "store" << QJsonObject{{"id", 12}, {"name", "总店"}, {"code", QJsonValue()}, {"address", "东街 1 号"}}
        << QJsonObject{{"id", 12}, {"name", "总店"}, {"code", QJsonValue()}, {"address", "东街 1 号"}} << QString();
    // The name takes a number as text, "8", and the absent id becomes 0. The next row shows that
    // "code" is stricter and refuses a number.
    QTest::newRow("store numeric name")
        << "store" << QJsonObject{{"name", 8}}
        << QJsonObject{{"id", 0}, {"name", "8"}, {"code", QJsonValue()}, {"address", QJsonValue()}} << QString();
    QTest::newRow("store code number") << "store" << QJsonObject{{"id", 1}, {"code", 5}} << QJsonObject{}
                                       << QStringLiteral("门店资料中字段“code”的类型不正确");
    // A true is not read as 1.
    QTest::newRow("store id bool") << "store" << QJsonObject{{"id", true}} << QJsonObject{}
                                   << QStringLiteral("门店资料中字段“id”的类型不正确");
}

void TestErpSession::recordReaders()
{
    QFETCH(QString, kind);
    QFETCH(QJsonObject, json);
    QFETCH(QJsonObject, expected);
    QFETCH(QString, error);
    QString failure;
    if (kind == "user") {
        const std::optional<ErpUser> u = ErpUser::fromJson(json, &failure);
        // A record and an error text exclude each other: exactly one of the two must be there for
        // every row.
        QCOMPARE(u.has_value(), error.isEmpty());
        QCOMPARE(failure, error);
        if (u) {
            QCOMPARE(u->toJson(), expected);
            // The session keeps the user in the preferences as this JSON and reads it back at the
            // next start, so writing and reading must give an equal record.
            QCOMPARE(ErpUser::fromJson(u->toJson()), u);
        }
    } else {
        const std::optional<ErpStore> st = ErpStore::fromJson(json, &failure);
        QCOMPARE(st.has_value(), error.isEmpty());
        QCOMPARE(failure, error);
        if (st) {
            // Turns an absent text into JSON null, so that the row can tell "absent" from an empty
            // string.
            const auto orNull = [](const std::optional<QString> &v) { return v ? QJsonValue(*v) : QJsonValue(); };
            QCOMPARE(
                (QJsonObject{
                    {"id", st->id}, {"name", st->name}, {"code", orNull(st->code)}, {"address", orNull(st->address)}}),
                expected);
        }
    }
}

// With no token there is nothing to restore, but the stored server address still has to be taken
// over, since the sign-in that follows goes there.
void TestErpSession::restoreWithoutTokenSendsNothing()
{
    // The stored address ends in a slash, while the expected base URL has none: restore() must cut
    // it off, or joined paths would contain two slashes.
    writePrefsFile("[General]\nerp_api_base_url=" + m_server->baseUrl().toUtf8() + "/\n");
    Run run = makeRun();
    // Starts the client at a different address, so that the comparison after restore() proves the
    // address came from the file.
    run.client->setBaseUrl(QStringLiteral("http://127.0.0.1:9/api"));
    QSignalSpy changed(run.session.get(), &ErpSession::changed);
    QCoro::waitFor(run.session->restore());
    QCOMPARE(run.client->baseUrl(), m_server->baseUrl());
    QVERIFY(m_server->requests().isEmpty());
    // The hooks for renewal and for refused requests are set only once there is a token to work
    // with, so a restore that finds none leaves the client bare.
    QVERIFY(!run.client->hasRefreshHook());
    QVERIFY(!run.client->hasUnauthorizedHook());
    QVERIFY(!run.client->token());
    QVERIFY(!run.session->isLoggedIn());
    QCOMPARE(changed.count(), 2);
}

void TestErpSession::restoreWithoutAKeptProfileAsksNoServer()
{
    // A token left in the store with no profile beside it (the preferences lost, or a sign-out whose removal from
    // the keyring failed) brings no session back: the sign-in page shows, and nothing is asked of the server.
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-orphan"));
    // The server would answer with a usable profile if it were asked. The empty request list below
    // therefore shows that the session decided by itself, and not that the request failed.
    m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"data", QJsonObject{{"user", userJson(3, "李雷")}}}});
    Run run = makeRun();
    QCoro::waitFor(run.session->restore());
    QVERIFY(!run.session->isLoggedIn());
    QVERIFY(!run.client->token());
    QVERIFY(m_server->requests().isEmpty());
}

// The plain case of a start with a kept sign-in: the server's profile is taken over in full and
// written back to the preferences.
void TestErpSession::restoreSignsInFromTheServer()
{
    // As a sign-in keeps it: the token in the credential store, the profile in the preferences.
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-restore"));
    // An empty JSON object is enough to count as a kept profile. Its content does not matter here
    // because the server's answer replaces it; without the key, restore() would not ask the server
    // at all.
    m_prefs->setText(ErpSession::kUserKey, QStringLiteral("{}"));
    m_server->onJson(
        "GET", "/desktop/bootstrap",
        QJsonObject{{"data", QJsonObject{{"user", userJson(3, "李雷")},
                                         {"enterprise_name", "禾木"},
                                         {"subscription_plan", "basic"},
                                         {"permissions", QJsonArray{"sales.view"}},
                                         {"industry_modules", QJsonObject{{"plugins", QJsonArray{"pharmacy_gsp"}}}},
                                         {"stores", QJsonArray{QJsonObject{{"id", 4}, {"name", "东门店"}}}}}}});
    Run run = makeRun();
    QCoro::waitFor(run.session->restore());

    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->name, QStringLiteral("李雷"));
    QCOMPARE(run.session->enterpriseName(), QStringLiteral("禾木"));
    QCOMPARE(run.session->plan(), QStringLiteral("basic"));
    // No store was kept, so the first one of the answer becomes the current store.
    QCOMPARE(run.session->currentStore()->id, 4);
    // The server sent only "pharmacy_gsp". The session derives "lot_expiry" from it, and both are
    // written to the preferences further down.
    QVERIFY(run.session->hasPlugin("lot_expiry"));
    QVERIFY(run.client->hasRefreshHook());
    QVERIFY(run.client->hasUnauthorizedHook());
    const QList<FakeRequest> asked = m_server->requestsTo("/desktop/bootstrap", "GET");
    // Two reads are expected: the first answer makes store 4 the current one, and the bootstrap is
    // then asked for once more. restoreSecondBootstrapIsBounded() covers a second read that gets
    // no answer.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].header("authorization"), ("Bearer " + kMark + "-restore").toUtf8());
    // Every request of this start went to the bootstrap; nothing else was asked.
    QCOMPARE(asked.size(), m_server->requests().size());
    // The bootstrap persisted the profile.
    QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 4);
    QCOMPARE(m_prefs->textList(ErpSession::kPluginsKey), (QStringList{"lot_expiry", "pharmacy_gsp"}));
}

void TestErpSession::restoreSilentServerStartsFromCache_data()
{
    // A null QString stands for a key that is not written. The last row has 1000 characters and
    // expects the first 255 with an ellipsis, 256 in all.
    QTest::addColumn<QString>("storedName"); // none: the key is absent
    QTest::addColumn<QString>("expectedName");
    QTest::newRow("stored name") << QStringLiteral("西街店") << QStringLiteral("西街店");
    QTest::newRow("no stored name") << QString() << QStringLiteral("当前门店");
    // A file written before names were cut: read cut, too.
    QTest::newRow("oversized name") << QString(1000, QChar(0x897F)) << QString(255, QChar(0x897F)) + QChar(0x2026);
}

// A server that accepts the request and stays silent must not keep the user waiting: after the
// restore limit the session starts with what the preferences hold.
void TestErpSession::restoreSilentServerStartsFromCache()
{
    QFETCH(QString, storedName);
    QFETCH(QString, expectedName);
    // isNull() rather than isEmpty(), because the row without a name means an absent key and not
    // an empty text.
    const bool withStoreName = !storedName.isNull();
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-cache"));
    m_prefs->setText(ErpSession::kUserKey, QString::fromUtf8(QJsonDocument(userJson(8, "韩梅")).toJson()));
    m_prefs->setText(ErpSession::kEnterpriseKey, "禾木");
    m_prefs->setInteger(ErpSession::kStoreIdKey, 9);
    if (withStoreName)
        m_prefs->setText(ErpSession::kStoreNameKey, storedName);
    m_prefs->setTextList(ErpSession::kPermissionsKey, {"sales.view"});
    m_prefs->setTextList(ErpSession::kPluginsKey, {"lot_expiry"});
    m_server->on("GET", "/desktop/bootstrap", [](const FakeRequest &) { return silent(); });

    Run run = makeRun(5000, 20); // each send would wait 5 s: only the restore bound ends it
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(run.session->restore());
    const qint64 took = clock.elapsed();
    // The restore limit is 400 ms; 10 ms are allowed for coarse timers. The upper bound of 3 s
    // lies below the 5 s limit of a single send, so a restore ended by that limit would fail here.
    QVERIFY2(took >= 390 && took < 3000, qPrintable(QString::number(took)));

    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->id, 8);
    QCOMPARE(run.session->user()->email, QStringLiteral("韩梅@example.cn"));
    QCOMPARE(run.session->enterpriseName(), QStringLiteral("禾木"));
    QCOMPARE(run.session->currentStore()->id, 9);
    QCOMPARE(run.session->currentStore()->name, expectedName);
    // The preferences keep just the current store, so the list has that one entry until a
    // bootstrap brings the others.
    QCOMPARE(run.session->stores().size(), 1);
    // The client needs the store id too, since it sends it along with each request.
    QCOMPARE(run.client->storeId(), 9);
    QVERIFY(run.session->can("sales.view"));
    QVERIFY(!run.session->can("stock.view"));
    QVERIFY(run.session->hasPlugin("lot_expiry"));
    // Sent once; on a loaded machine the restore's bound may end before the server has read it.
    QTRY_COMPARE(m_server->count("/desktop/bootstrap"), 1);
}

void TestErpSession::restoreRefusedConnectionStartsFromCache()
{
    // Listening on port 0 lets the system choose a free port. Once the socket is closed nobody
    // listens there, so connections to it are refused at once instead of timing out.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    writePrefsFile(QStringLiteral("[General]\nerp_api_base_url=http://127.0.0.1:%1/api\n").arg(port).toUtf8());
    // Set after writePrefsFile(), which replaced m_prefs. Set before it, the user would have gone
    // into the earlier file.
    m_prefs->setText(ErpSession::kUserKey, QString::fromUtf8(QJsonDocument(userJson(8, "韩梅")).toJson()));
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-refused"));

    Run run = makeRun(2000, 20);
    // Takes the timing from makeRun() and changes one value only. With the short 400 ms the test
    // could not tell whether the limit or the refused connection ended the restore.
    ErpSession::Timing t = run.session->timing();
    t.restoreLimit = 12s; // the real bound: the refused attempts end the restore long before it
    run.session->setTiming(t);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(run.session->restore());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->name, QStringLiteral("韩梅"));
    // No store id was kept, so the session is signed in without a current store and does not
    // invent one.
    QVERIFY(!run.session->currentStore());
}

void TestErpSession::restoreRefusedTokenClearsTheSession_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("401") << 401;
    QTest::newRow("403") << 403;
}

// A server that answers and says no is different from one that cannot be reached: the kept profile
// must not be used, and all that belongs to the sign-in is removed.
void TestErpSession::restoreRefusedTokenClearsTheSession()
{
    QFETCH(int, status);
    writePrefsFile("[General]\nerp_api_base_url=" + m_server->baseUrl().toUtf8() + "\n");
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-refused"));
    m_prefs->setText(ErpSession::kUserKey, QString::fromUtf8(QJsonDocument(userJson(8, "韩梅")).toJson()));
    m_prefs->setText(ErpSession::kEnterpriseKey, "禾木");
    m_prefs->setInteger(ErpSession::kStoreIdKey, 9);
    m_prefs->setText(ErpSession::kStoreNameKey, "西街店");
    m_prefs->setTextList(ErpSession::kPermissionsKey, {"sales.view"});
    m_prefs->setTextList(ErpSession::kPluginsKey, {"lot_expiry"});
    m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "no"}}, status);
    // The renewal is refused too, so a 401 from the bootstrap cannot be repaired with a new token.
    m_server->onJson("POST", "/refresh", QJsonObject{{"message", "no"}}, 401);

    Run run = makeRun();
    QCoro::waitFor(run.session->restore());
    // A silent sign-out from the failed renewal may still be finishing.
    QTRY_VERIFY(!run.session->isLoggedIn());
    QVERIFY(!run.client->token());
    QVERIFY(!run.client->storeId());
    QVERIFY(!run.session->user());
    QVERIFY(run.session->permissions().isEmpty());
    QVERIFY(!storedToken());
    for (const QString &key : {ErpSession::kUserKey, ErpSession::kPermissionsKey, ErpSession::kPluginsKey,
                               ErpSession::kStoreIdKey, ErpSession::kStoreNameKey})
        QVERIFY2(!m_prefs->contains(key), qPrintable(key));
    // The enterprise name and the server address do not belong to one sign-in. They stay, so that
    // the next sign-in starts from them.
    QCOMPARE(m_prefs->text(ErpSession::kEnterpriseKey), QStringLiteral("禾木"));
    QCOMPARE(m_prefs->text(ErpSession::kBaseUrlKey), m_server->baseUrl());
    // The server has already refused this token, so no sign-out is sent for it.
    QCOMPARE(m_server->count("/logout"), 0);
}

// The restore limit covers both bootstrap reads together. When the second one hangs, the profile
// from the first is used, although it is not yet written to the preferences.
void TestErpSession::restoreSecondBootstrapIsBounded()
{
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-second"));
    m_prefs->setText(ErpSession::kUserKey, QString::fromUtf8(QJsonDocument(userJson(8, "缓存用户")).toJson()));
    // Store 99 is not in the server's answer, so the session has to choose another, and the kept
    // number shows at the end whether the preferences were touched.
    m_prefs->setInteger(ErpSession::kStoreIdKey, 99);
    int calls = 0;
    m_server->on("GET", "/desktop/bootstrap", [&calls](const FakeRequest &) {
        if (++calls > 1)
            return silent();
        // This answer has its keys at the top level, with no "data" around them. The session reads
        // both forms.
        return FakeResponse::json(QJsonObject{{"user", userJson(3, "李雷")},
                                              {"stores", QJsonArray{QJsonObject{{"id", 4}, {"name", "东门店"}}}},
                                              {"permissions", QJsonArray{"sales.view"}}});
    });

    Run run = makeRun(5000, 20);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(run.session->restore());
    const qint64 took = clock.elapsed();
    // Measured over the whole restore: the first answer comes quickly, so nearly all of the 400 ms
    // goes into waiting for the second.
    QVERIFY2(took >= 390 && took < 3000, qPrintable(QString::number(took)));
    QCOMPARE(calls, 2);
    // The first answer's profile, not the cache.
    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->name, QStringLiteral("李雷"));
    QCOMPARE(run.session->currentStore()->id, 4);
    QCOMPARE(run.client->storeId(), 4);
    QVERIFY(run.session->can("sales.view"));
    // Still the old number: the session works with store 4, but the preferences were not written,
    // since the second read never finished.
    QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 99);
}

void TestErpSession::restoreUnreadableAnswerStartsFromCache()
{
    QCoro::waitFor(m_credentials->write(ErpSession::kTokenKey, kMark + "-unreadable"));
    m_prefs->setText(ErpSession::kUserKey, QString::fromUtf8(QJsonDocument(userJson(8, "缓存用户")).toJson()));
    QJsonObject badUser = userJson(3, "李雷");
    // A phone number sent as a JSON number has the wrong type for this field, so the whole user
    // cannot be read. It is written as a double because it does not fit into 32 bits.
    badUser.insert("phone", 13800000000.0);
    m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"user", badUser}});

    Run run = makeRun();
    QCoro::waitFor(run.session->restore());
    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->name, QStringLiteral("缓存用户"));
    // Asked once: an answer that cannot be read is not asked for again, unlike a failed connection
    // might be.
    QCOMPARE(m_server->count("/desktop/bootstrap"), 1);
}

void TestErpSession::loginSendsTheExactBody_data()
{
    QTest::addColumn<QString>("enterprise");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QJsonValue>("expectedEnterprise"); // undefined: no key at all
    // An undefined value means that the key must not be in the body at all, which is not the same
    // as a null. An enterprise number of spaces only is treated like an empty one.
    QTest::newRow("no enterprise") << QString() << QStringLiteral("pw") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("blank enterprise") << QStringLiteral("   ") << QStringLiteral("pw")
                                      << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("enterprise trimmed") << QStringLiteral(" E-01 ") << QStringLiteral("pw") << QJsonValue("E-01");
    // The enterprise number is trimmed but the password goes out exactly as typed, with its outer
    // spaces, quotation marks and characters outside ASCII.
    QTest::newRow("password untrimmed") << QStringLiteral("E-01") << QStringLiteral("  p \"w\" 密码 ")
                                        << QJsonValue("E-01");
}

void TestErpSession::loginSendsTheExactBody()
{
    QFETCH(QString, enterprise);
    QFETCH(QString, password);
    QFETCH(QJsonValue, expectedEnterprise);
    m_server->onJson("POST", "/login", loginAnswer(kMark + "-body"));
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang@example.cn"), enterprise, password)));

    // The account text goes out twice, as "email" and as "account". The comparison covers the
    // complete object, so an additional key would fail as well.
    QJsonObject expected{
        {"email", "wang@example.cn"}, {"account", "wang@example.cn"}, {"password", password}, {"device_name", "quarn"}};
    if (!expectedEnterprise.isUndefined())
        expected.insert("enterprise_no", expectedEnterprise);
    const QList<FakeRequest> sent = m_server->requestsTo("/login", "POST");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].json(), expected);
    // A sign-in is sent without a token.
    QVERIFY(!sent[0].headers.contains("authorization"));
}

// Each row gives the server's status and answer and the text the user should see. The rows with
// status 200 are answers that arrive properly but cannot be used.
void TestErpSession::loginFailures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("error");

    QTest::newRow("401") << 401 << QJsonObject{{"message", "Unauthenticated."}}
                         << QStringLiteral("登录已过期，请重新登录");
    // For a 422 the server's own message is shown, while the 401 and 500 rows expect fixed texts
    // of the program.
    QTest::newRow("422 server text") << 422 << QJsonObject{{"message", "账号或密码错误"}}
                                     << QStringLiteral("账号或密码错误");
    QTest::newRow("500 sent once") << 500 << QJsonObject{} << QStringLiteral("服务暂时不可用，请稍后重试");
    QTest::newRow("no token") << 200 << QJsonObject{{"user", userJson(1, "王芳")}}
                              << QStringLiteral("登录返回数据异常，请联系管理员");
    // An empty "token" at the top level ends the search. The "x" inside "data" is not taken in its
    // place, so the answer counts as having no token.
    QTest::newRow("empty token") << 200 << QJsonObject{{"token", ""}, {"data", QJsonObject{{"token", "x"}}}}
                                 << QStringLiteral("登录返回数据异常，请联系管理员");
    QJsonObject badUser = loginAnswer(kMark + "-bad");
    badUser.insert("user", QJsonObject{{"id", 1}, {"name", "王芳"}, {"email", 7}});
    // The message names the field after "登录失败：". The token in this answer is fine, and it must
    // still not be kept.
    QTest::newRow("unreadable user") << 200 << badUser << QStringLiteral("登录失败：用户资料中字段“email”的类型不正确");
    QJsonObject badStore = loginAnswer(kMark + "-bad");
    badStore.insert("stores", QJsonArray{QJsonObject{{"id", "5"}, {"name", "总店"}}});
    QTest::newRow("unreadable store") << 200 << badStore << QStringLiteral("登录失败：门店资料中字段“id”的类型不正确");
    // A token and stores, but no user to sign in: nothing of it is kept.
    for (const auto &[name, user] : {std::pair<const char *, QJsonValue>{"user is a text", QJsonValue("王芳")},
                                     {"user is a list", QJsonArray{userJson(1, "王芳")}},
                                     {"user is a number", QJsonValue(1)},
                                     {"no user at all", QJsonValue()}}) {
        QJsonObject answer = loginAnswer(kMark + "-nouser");
        // A null in the table stands for an answer with no "user" key. The other rows put a value
        // of the wrong kind under that key.
        if (user.isNull())
            answer.remove("user");
        else
            answer.insert("user", user);
        QTest::newRow(name) << 200 << answer << QStringLiteral("登录返回数据异常，请联系管理员");
    }
}

// Whatever the reason, a failed sign-in must leave the session as if nothing had been tried, apart
// from the error text, and a second attempt must work.
void TestErpSession::loginFailures()
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(QString, error);
    m_server->onJson("POST", "/login", answer, status);
    Run run = makeRun();
    // Collects busy() at each change. The expected list {true, false} says that the screens are
    // told exactly twice, at the start and at the end, and that busy is already off when the end
    // is announced.
    QList<bool> busyAtChange;
    connect(run.session.get(), &ErpSession::changed, this,
            [&busyAtChange, &run] { busyAtChange.append(run.session->busy()); });

    QVERIFY(!QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    QCOMPARE(run.session->error(), error);
    QCOMPARE(busyAtChange, (QList<bool>{true, false}));
    QVERIFY(!run.session->busy());
    QVERIFY(!run.session->isLoggedIn());
    QVERIFY(!run.session->user());
    QVERIFY(!run.client->token());
    QVERIFY(!run.client->storeId());
    // This and the checks around it cover each place a token or profile could have been left:
    // session, client, credential store and preferences.
    QVERIFY(!storedToken());
    QVERIFY(!m_prefs->contains(ErpSession::kUserKey));
    // A sign-in is never repeated by itself, not even after a 500. A bootstrap is asked for only
    // after a usable answer, so none was sent.
    QCOMPARE(m_server->count("/login"), 1);
    QCOMPARE(m_server->count("/desktop/bootstrap"), 0);

    // The next attempt starts with the error cleared.
    m_server->onJson("POST", "/login", loginAnswer(kMark + "-ok"));
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    QVERIFY(!run.session->error());
}

void TestErpSession::loginTokenShapes_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("token");
    const QJsonObject user = userJson(1, "王芳");
    // "token" is preferred when "access_token" is there too.
    QTest::newRow("token") << QJsonObject{{"token", kMark + "-a"}, {"access_token", "other"}, {"user", user}}
                           << kMark + "-a";
    // A null "token" is passed over and "access_token" is used. An empty text is not passed over,
    // as the "empty token" row of loginFailures_data() shows.
    QTest::newRow("null token, access_token")
        << QJsonObject{{"token", QJsonValue()}, {"access_token", kMark + "-b"}, {"user", user}} << kMark + "-b";
    // The user lies inside "data" together with the token, so the whole profile has to be read
    // from there.
    QTest::newRow("only inside data") << QJsonObject{{"data", QJsonObject{{"token", kMark + "-c"}, {"user", user}}}}
                                      << kMark + "-c";
    // A number is turned into its digits and used as the token.
    QTest::newRow("numeric token") << QJsonObject{{"token", 20240101}, {"user", user}} << QStringLiteral("20240101");
}

void TestErpSession::loginTokenShapes()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, token);
    m_server->onJson("POST", "/login", answer);
    // An ordinary request that shows which token the client really sends, beyond what token()
    // reports.
    m_server->onJson("GET", "/products", QJsonObject{});
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    QVERIFY(run.session->isLoggedIn());
    QCOMPARE(run.session->user()->name, QStringLiteral("王芳"));
    QCOMPARE(run.client->token(), token);
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    // value(0) gives an empty request when none arrived, so the comparison fails with a message
    // where an index would stop the program.
    QCOMPARE(m_server->requestsTo("/products").value(0).header("authorization"), ("Bearer " + token).toUtf8());
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), token);
}

void TestErpSession::loginAppliesAndPersistsTheProfile()
{
    QJsonObject answer = loginAnswer(kMark + "-profile");
    // Keys inside "user" count as top-level keys and win.
    QJsonObject user = userJson(1, "王芳");
    // The object form of the department has to end up as the flat "department_name" in the stored
    // user below.
    user.insert("department", QJsonObject{{"name", "门店部"}});
    // These permissions must replace the "sales.view" and "stock.view" that loginAnswer() has at
    // the top level; they are not added to them.
    user.insert("permissions", QJsonArray{"admin.users"});
    answer.insert("user", user);
    m_server->onJson("POST", "/login", answer);
    // A 404 from the bootstrap does not spoil the sign-in. It also ensures that everything checked
    // below comes from the sign-in answer.
    m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "gone"}}, 404);
    Run run = makeRun();
    QSignalSpy notRemembered(run.session.get(), &ErpSession::signInNotRemembered);
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    // The credential store took the token: nothing to say (the run without one says it, below).
    QCOMPARE(notRemembered.size(), noKeyringRun() ? 1 : 0);

    ErpSession &s = *run.session;
    QCOMPARE(s.user()->departmentName, QStringLiteral("门店部"));
    QCOMPARE(s.enterpriseName(), QStringLiteral("鸢尾商贸"));
    QCOMPARE(s.plan(), QStringLiteral("pro"));
    QCOMPARE(s.stores().size(), 2);
    QCOMPARE(s.currentStore()->code, QStringLiteral("S5"));
    QCOMPARE(run.client->storeId(), 5);
    QCOMPARE(s.permissions(), QSet<QString>{"admin.users"});
    QCOMPARE(s.plugins(), QSet<QString>{"pos"});
    QCOMPARE(m_server->count("/desktop/bootstrap"), 1);

    const QJsonObject stored =
        QJsonDocument::fromJson(m_prefs->text(ErpSession::kUserKey).value_or(QString()).toUtf8()).object();
    // Absent fields are stored as null, so the kept object has the same seven keys for every user.
    QCOMPARE(stored, (QJsonObject{{"id", 1},
                                  {"name", "王芳"},
                                  {"email", "王芳@example.cn"},
                                  {"phone", QJsonValue()},
                                  {"avatar", QJsonValue()},
                                  {"position", QJsonValue()},
                                  {"department_name", "门店部"}}));
    QCOMPARE(ErpUser::fromJson(stored), s.user());
    QCOMPARE(m_prefs->text(ErpSession::kEnterpriseKey), QStringLiteral("鸢尾商贸"));
    QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 5);
    QCOMPARE(m_prefs->text(ErpSession::kStoreNameKey), QStringLiteral("总店"));
    QCOMPARE(m_prefs->textList(ErpSession::kPermissionsKey), QStringList{"admin.users"});
    QCOMPARE(m_prefs->textList(ErpSession::kPluginsKey), QStringList{"pos"});
    // The token belongs in the credential store alone and must not have a key in the preference
    // file.
    QVERIFY(!m_prefs->contains(ErpSession::kTokenKey));
    if (!noKeyringRun())
        QCOMPARE(storedToken(), kMark + "-profile");
}

// A server can send texts of any length. They are cut when the profile is read, so that neither
// the screens nor the settings file have to carry them.
void TestErpSession::oversizedProfileTextsAreCut()
{
    const QString huge(512 * 1024, QChar(0x963F)); // 阿…, 1.5 MB of UTF-8 each
    QJsonObject answer = loginAnswer(kMark + "-huge");
    answer.insert("user", QJsonObject{{"id", 1}, {"name", huge}, {"avatar", "https://img.example.cn/" + huge}});
    answer.insert("enterprise", QJsonObject{{"name", huge}, {"plan", "pro"}});
    const QJsonObject store{{"id", 5}, {"name", huge}, {"code", "S5"}, {"address", huge}};
    answer.insert("stores", QJsonArray{store});
    answer.insert("current_store", store);
    m_server->onJson("POST", "/login", answer);
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    QVERIFY(run.session->isLoggedIn());
    // 255 characters and an ellipsis, 256 in all. Shorter texts such as the code "S5" stay as they
    // are.
    const QString shown = huge.left(255) + QChar(0x2026);
    QCOMPARE(run.session->user()->name, shown);
    QVERIFY(!run.session->user()->avatar); // a link cut short would be wrong
    QCOMPARE(*run.session->enterpriseName(), shown);
    QCOMPARE(run.session->currentStore()->name, shown);
    QCOMPARE(*run.session->currentStore()->address, shown);
    QCOMPARE(*run.session->currentStore()->code, QStringLiteral("S5"));
    // Three cut names are kept, for the user, the enterprise and the store. In UTF-8 each takes
    // 256 times 3, that is 768 bytes, or 2304 together, so 16 KB leaves ample room for keys and
    // escapes, while a single uncut name would take 1.5 MB.
    QVERIFY2(prefsFileBytes().size() < 16 * 1024, qPrintable(QString::number(prefsFileBytes().size())));
}

void TestErpSession::loginSurvivesAnUnreadableBootstrap()
{
    // The first store is fine and the numeric name of the second is allowed, but an address of
    // false has the wrong type. One such field makes the whole answer unreadable, including the
    // good store, the permissions and the plugin.
    m_server->onJson("GET", "/desktop/bootstrap",
                     bootstrapAnswer(QJsonArray{QJsonObject{{"id", 7}, {"name", "新店"}},
                                                QJsonObject{{"id", 8}, {"name", 8}, {"address", false}}},
                                     QJsonArray{"pharmacy_gsp"}));
    Run run = makeRun();
    QVERIFY(signIn(run, kMark + "-half"));
    QVERIFY(run.session->isLoggedIn());
    QVERIFY(!run.session->error());
    // The sign-in profile stands, nothing of the unreadable answer.
    QCOMPARE(run.session->currentStore()->id, 5);
    QCOMPARE(run.session->stores().size(), 2);
    QCOMPARE(run.session->permissions(), (QSet<QString>{"sales.view", "stock.view"}));
    // "pharmacy_gsp" in the refused answer would have led to "lot_expiry". Its absence shows that
    // the answer was not applied in part.
    QVERIFY(!run.session->hasPlugin("lot_expiry"));
    // ...and it is persisted, token included.
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), kMark + "-half");
    QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 5);
    QCOMPARE(m_prefs->textList(ErpSession::kPermissionsKey), (QStringList{"sales.view", "stock.view"}));
}

void TestErpSession::loginSaysItChangedOnceWhenComplete()
{
    // The screens hear of the sign-in twice: busy, then done with the bootstrap's profile; never in between, so
    // the shell is built once, with the final menus.
    m_server->onJson("GET", "/desktop/bootstrap",
                     bootstrapAnswer(QJsonArray{QJsonObject{{"id", 7}, {"name", "新店"}}}, QJsonArray{"pharmacy_gsp"}));
    Run run = makeRun();
    QStringList seen;
    connect(run.session.get(), &ErpSession::changed, this, [&seen, &run] {
        const ErpSession &s = *run.session;
        // The third word depends on "lot_expiry", which only a bootstrap with a fitting plugin can
        // bring. It tells whether the bootstrap's profile was already in place when the change was
        // announced.
        seen << QStringLiteral("%1 %2 %3")
                    .arg(s.busy() ? "busy" : "idle", s.isLoggedIn() ? "in" : "out",
                         s.hasPlugin(QStringLiteral("lot_expiry")) ? "bootstrap" : "-");
    });
    QVERIFY(signIn(run, kMark + "-once"));
    QCOMPARE(seen, (QStringList{"busy out -", "idle in bootstrap"}));
    // A bootstrap read on its own still says it changed.
    QCoro::waitFor(run.session->loadBootstrap());
    QCOMPARE(seen.size(), 3);
}

void TestErpSession::loginRemembersTheTokenWhileTheBootstrapIsRead()
{
    // The two waits of a sign-in overlap: the token is written while the bootstrap is on its way, and the screens
    // hear of the sign-in (the shell is built) only once the bootstrap is in.
    FakeGate gate;
    // The gate holds the answer until the test opens it, so the state in the middle of a sign-in
    // can be examined without depending on timing.
    m_server->on("GET", "/desktop/bootstrap", [&gate](const FakeRequest &) {
        return FakeResponse::json(bootstrapAnswer(QJsonArray{QJsonObject{{"id", 7}, {"name", "新店"}}})).heldBy(&gate);
    });
    m_server->onJson("POST", "/login", loginAnswer(kMark + "-overlap"));
    // The two waits below may take up to 10 s each on a slow machine. A send limit of 20 s keeps
    // the held bootstrap from running out in the meantime.
    Run run = makeRun(20000);
    QSignalSpy changed(run.session.get(), &ErpSession::changed);
    // A QCoro task starts running when it is called, so the sign-in is under way while the test
    // goes on. The task is kept and awaited later.
    QCoro::Task<bool> pending = run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->count("/desktop/bootstrap"), 1, 10000);
    // Reads through the session's own store object and not through storedToken(), so that the
    // check also holds where the token lives in memory only.
    QTRY_COMPARE_WITH_TIMEOUT(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)),
                              std::optional<QString>(kMark + "-overlap"), 10000);
    QVERIFY(run.session->busy());
    QCOMPARE(changed.count(), 1); // the busy mark only
    gate.open();
    QVERIFY(ERP_AWAIT(std::move(pending)));
    QVERIFY(!run.session->busy());
    QCOMPARE(changed.count(), 2);
    // Store 5 of the sign-in answer is not among the bootstrap's stores, so the session has moved
    // to 7. That shows the held answer was applied.
    QCOMPARE(run.session->currentStore()->id, 7);
    if (!noKeyringRun())
        QCOMPARE(storedToken(), std::optional<QString>(kMark + "-overlap"));
}

void TestErpSession::loginIsShownBeforeTheCredentialStoreAnswers()
{
    if (!qEnvironmentVariableIsSet("ERP_TEST_KEYRING_LIMIT_MS"))
        QSKIP("runs against a credential store that never answers (hungCredentialStoreDoesNotHangStartUp)");
    // The store gives up on the write only at its limit; the screens hear of the sign-in as soon as the bootstrap
    // is in, and of the sign-in not being remembered when the store has given up. A store of its own: the
    // fixture's has given up already, on its clean-up at the start of the test.
    m_credentials = newStore();
    // Long enough for the sign-in and the bootstrap to finish well before the store gives up. With
    // the 300 ms of the child run the order of the two could change from one run to the next.
    m_credentials->setLimit(8s);
    m_server->onJson("GET", "/desktop/bootstrap",
                     bootstrapAnswer(QJsonArray{QJsonObject{{"id", 7}, {"name", "新店"}}}));
    m_server->onJson("POST", "/login", loginAnswer(kMark + "-hung"));
    Run run = makeRun();
    QSignalSpy notRemembered(run.session.get(), &ErpSession::signInNotRemembered);
    QStringList seen;
    connect(run.session.get(), &ErpSession::changed, run.session.get(), [&seen, &notRemembered, &run, this] {
        // Two signs that the store has given up, read at the very moment of the change. Either
        // would show that the screens had been kept waiting for it.
        const bool storeGaveUp = m_credentials->isMemoryOnly() || !notRemembered.isEmpty();
        const char *state = run.session->busy() ? "busy" : (run.session->isLoggedIn() ? "in" : "out");
        seen << QStringLiteral("%1 %2").arg(QLatin1String(state),
                                            QLatin1String(storeGaveUp ? "store gave up" : "store writing"));
    });
    QVERIFY(ERP_AWAIT(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    // Both changes come while the write is still open: the busy mark, and then the finished
    // sign-in.
    QCOMPARE(seen, (QStringList{"busy store writing", "in store writing"}));
    // login() itself finishes only after the store has given up, so the signal has been sent by
    // now, and just once.
    QCOMPARE(notRemembered.size(), 1);
    // The store that gave up keeps the token in memory, so this run stays usable.
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), kMark + "-hung");
}

// The sign-in answer is good, but the bootstrap refuses the new token and the renewal fails. The
// sign-in as a whole has then failed.
void TestErpSession::loginRefusedByTheBootstrapKeepsNothing()
{
    m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "no"}}, 401);
    m_server->onJson("POST", "/refresh", QJsonObject{{"message", "no"}}, 401);
    Run run = makeRun();
    QVERIFY(!signIn(run, kMark + "-refused"));
    QCOMPARE(run.session->error(), QStringLiteral("登录已过期，请重新登录"));
    QVERIFY(!run.session->busy());
    QVERIFY(!run.session->isLoggedIn());
    // The token is written while the bootstrap is being read, so it may already be in the store
    // when the refusal arrives and has to be removed again.
    QVERIFY(!QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)));
    QVERIFY(!storedToken());
    QVERIFY(!m_prefs->contains(ErpSession::kUserKey));
    QCOMPARE(m_server->count("/logout"), 0);
}

// Permissions arrive in several forms: a list, an object with "names" and "all", or an object of
// flags. Each row lists names that must be granted and names that must not.
void TestErpSession::permissionShapes_data()
{
    QTest::addColumn<QString>("source"); // "login" or "bootstrap"
    QTest::addColumn<QJsonValue>("permissions");
    QTest::addColumn<QStringList>("granted");
    QTest::addColumn<QStringList>("refused");

    // "all" grants every name, also one that stands in no list.
    QTest::newRow("names and all") << "login" << QJsonValue(QJsonObject{{"names", QJsonArray{"a"}}, {"all", true}})
                                   << QStringList{"a", "anything.at.all"} << QStringList{};
    QTest::newRow("names only") << "login" << QJsonValue(QJsonObject{{"names", QJsonArray{"a", "b"}}, {"all", false}})
                                << QStringList{"a", "b"} << QStringList{"c"};
    // Items that are numbers count by their text, so 5 grants "5".
    QTest::newRow("list") << "login" << QJsonValue(QJsonArray{"sales.view", 5}) << QStringList{"sales.view", "5"}
                          << QStringList{"stock.view"};
    // Only a real JSON true grants a flag. The number 1 and the text "true" do not.
    QTest::newRow("flags") << "login" << QJsonValue(QJsonObject{{"a", true}, {"b", false}, {"c", 1}, {"d", "true"}})
                           << QStringList{"a"} << QStringList{"b", "c", "d"};
    QTest::newRow("bootstrap names and all")
        << "bootstrap" << QJsonValue(QJsonObject{{"names", QJsonArray{"a"}}, {"all", true}})
        << QStringList{"a", "anything"} << QStringList{};
    // The sign-in answer grants "sales.view", and this row expects it refused: the bootstrap's
    // list replaces the earlier permissions and does not add to them.
    QTest::newRow("bootstrap list") << "bootstrap" << QJsonValue(QJsonArray{"x"}) << QStringList{"x"}
                                    << QStringList{"sales.view"};
    // The bootstrap reads only "names" of an object.
    QTest::newRow("bootstrap flags") << "bootstrap" << QJsonValue(QJsonObject{{"x", true}}) << QStringList{}
                                     << QStringList{"x", "sales.view"};
}

void TestErpSession::permissionShapes()
{
    QFETCH(QString, source);
    QFETCH(QJsonValue, permissions);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, refused);
    QJsonObject answer = loginAnswer(kMark + "-perm");
    if (source == "login") {
        answer.insert("permissions", permissions);
        // With a 404 from the bootstrap the permissions of the sign-in stand. Otherwise the
        // bootstrap would replace them before they could be checked.
        m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "gone"}}, 404);
    } else {
        m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{{"data", QJsonObject{{"permissions", permissions}}}});
    }
    m_server->onJson("POST", "/login", answer);
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    for (const QString &p : granted)
        QVERIFY2(run.session->can(p), qPrintable(p));
    for (const QString &p : refused)
        QVERIFY2(!run.session->can(p), qPrintable(p));
    // An empty or absent name means that nothing special is needed, so it is granted to every
    // user, even in the row where the user has no permissions at all.
    QVERIFY(run.session->can(QString()));
    QVERIFY(run.session->can(std::nullopt));
}

// "lot_expiry" is a plugin the session works out itself. Any one of three industry plugins leads
// to it, but only when it comes in the bootstrap's list.
void TestErpSession::lotExpiryComesOnlyFromTheBootstrap_data()
{
    QTest::addColumn<QJsonValue>("bootstrapPlugins"); // undefined: the bootstrap fails
    QTest::addColumn<QJsonValue>("signInPlugins");
    QTest::addColumn<bool>("lotExpiry");
    QTest::newRow("pharmacy") << QJsonValue(QJsonArray{"pharmacy_gsp"}) << QJsonValue() << true;
    QTest::newRow("grain") << QJsonValue(QJsonArray{"food_beverage_grain", "pos"}) << QJsonValue() << true;
    QTest::newRow("supermarket") << QJsonValue(QJsonArray{"supermarket_life"}) << QJsonValue() << true;
    QTest::newRow("other industries") << QJsonValue(QJsonArray{"apparel"}) << QJsonValue() << false;
    // A single text in place of the list is not read as a list with one item.
    QTest::newRow("plugins not a list") << QJsonValue("pharmacy_gsp") << QJsonValue() << false;
    // The same plugin that leads to "lot_expiry" in a bootstrap does not do so in a sign-in
    // answer.
    QTest::newRow("only in the sign-in answer")
        << QJsonValue(QJsonValue::Undefined) << QJsonValue(QJsonArray{"food_beverage_grain"}) << false;
    QTest::newRow("sign-in flags") << QJsonValue(QJsonValue::Undefined)
                                   << QJsonValue(QJsonObject{{"pharmacy_gsp", true}}) << false;
}

void TestErpSession::lotExpiryComesOnlyFromTheBootstrap()
{
    QFETCH(QJsonValue, bootstrapPlugins);
    QFETCH(QJsonValue, signInPlugins);
    QFETCH(bool, lotExpiry);
    QJsonObject answer = loginAnswer(kMark + "-lot");
    answer.remove("plugins");
    // Served under "enabled_plugins", another key from which the sign-in reads plugins. "plugins"
    // was removed above so that the two do not compete.
    if (!signInPlugins.isNull())
        answer.insert("enabled_plugins", signInPlugins);
    m_server->onJson("POST", "/login", answer);
    if (bootstrapPlugins.isUndefined())
        m_server->onJson("GET", "/desktop/bootstrap", QJsonObject{}, 404);
    else
        m_server->onJson(
            "GET", "/desktop/bootstrap",
            QJsonObject{{"data", QJsonObject{{"industry_modules", QJsonObject{{"plugins", bootstrapPlugins}}}}}});
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"))));
    QCOMPARE(run.session->hasPlugin("lot_expiry"), lotExpiry);
    // Shows that the plugin itself was read from the sign-in, both as a list and as a flag. The
    // missing "lot_expiry" is therefore a rule and not a failure to read.
    if (bootstrapPlugins.isUndefined())
        QVERIFY(run.session->hasPlugin(signInPlugins.isArray() ? "food_beverage_grain" : "pharmacy_gsp"));
    // The stored list has to agree with the session, since the next start may have to rely on it.
    QCOMPARE(m_prefs->textList(ErpSession::kPluginsKey).value_or(QStringList()).contains("lot_expiry"), lotExpiry);
}

// The current store has to be one the user still has. When the bootstrap no longer lists it the
// session takes the first listed one, and otherwise it keeps the user's choice, wherever it stands
// in the list.
void TestErpSession::bootstrapWithoutTheCurrentStoreSwitchesToItsFirst()
{
    int calls = 0;
    m_server->on("GET", "/desktop/bootstrap", [&calls](const FakeRequest &) {
        ++calls;
        // The first answer no longer holds store 5; the second still holds the chosen store 8.
        return FakeResponse::json(calls == 1
                                      ? bootstrapAnswer(QJsonArray{"junk", QJsonObject{{"id", 7}, {"name", "七号店"}},
                                                                   QJsonObject{{"id", 8}, {"name", "八号店"}}})
                                      : bootstrapAnswer(QJsonArray{QJsonObject{{"id", 7}, {"name", "七号店"}},
                                                                   QJsonObject{{"id", 8}, {"name", "八号店"}}}));
    });
    m_server->onJson("GET", "/products", QJsonObject{});
    Run run = makeRun();
    QVERIFY(signIn(run, kMark + "-stores"));
    QCOMPARE(run.session->currentStore()->id, 7);
    // The "junk" text in the first answer is skipped and the two readable stores remain. An entry
    // that is no object is passed over, while an object with a wrong field makes the answer
    // unreadable.
    QCOMPARE(run.session->stores().size(), 2);
    QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 7);
    QCOMPARE(m_prefs->text(ErpSession::kStoreNameKey), QStringLiteral("七号店"));
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    // The switch has to reach the client too, or requests would still ask for the data of the
    // store that is gone.
    QCOMPARE(m_server->requestsTo("/products").last().header("x-store-id"), QByteArray("7"));

    QSignalSpy changed(run.session.get(), &ErpSession::changed);
    QCoro::waitFor(run.session->switchStore(run.session->stores().at(1)));
    QCOMPARE(changed.count(), 1);
    QCoro::waitFor(run.session->loadBootstrap());
    QCOMPARE(changed.count(), 2);
    // Store 7 comes first in the second answer, but 8 is listed as well, so the choice stands.
    QCOMPARE(run.session->currentStore()->id, 8);
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    QCOMPARE(m_server->requestsTo("/products").last().header("x-store-id"), QByteArray("8"));
}

void TestErpSession::restartAfterSwitchStoreRestoresThatStore()
{
    {
        Run first = makeRun();
        QVERIFY(signIn(first, kMark + "-restart"));
        ErpStore branch;
        branch.id = 6;
        branch.name = QStringLiteral("分店");
        QCoro::waitFor(first.session->switchStore(branch));
        QCOMPARE(first.client->storeId(), 6);
        QCOMPARE(m_prefs->integer(ErpSession::kStoreIdKey), 6);
        QCOMPARE(m_prefs->text(ErpSession::kStoreNameKey), QStringLiteral("分店"));
    }
    // A new start: a new client, session and credential store object over the same stores.
    m_server->clearLog();
    // With a silent server, everything the second start knows must come from the preferences and
    // the credential store.
    m_server->on("GET", "/desktop/bootstrap", [](const FakeRequest &) { return silent(); });
    // The store object is replaced before the second run is made. The old one could still hold the
    // token in memory, which a real restart would have lost.
    m_credentials = newStore();
    Run second = makeRun(5000, 20);
    QCoro::waitFor(second.session->restore());
    if (noKeyringRun()) {
        // The token lived only for the first run.
        QVERIFY(!second.session->isLoggedIn());
        QVERIFY(m_server->requests().isEmpty());
        return;
    }
    QVERIFY(second.session->isLoggedIn());
    QCOMPARE(second.client->token(), kMark + "-restart");
    QCOMPARE(second.session->user()->name, QStringLiteral("王芳"));
    // The sign-in answer named store 5. The kept store is 6, the one switched to afterwards.
    QCOMPARE(second.session->currentStore()->id, 6);
    QCOMPARE(second.session->currentStore()->name, QStringLiteral("分店"));
    QCOMPARE(second.client->storeId(), 6);
    QCOMPARE(second.session->enterpriseName(), QStringLiteral("鸢尾商贸"));
    QVERIFY(second.session->can("sales.view"));
}

void TestErpSession::restartAfterSignOutStartsSignedOut()
{
    m_server->onJson("POST", "/logout", QJsonObject{});
    {
        Run first = makeRun();
        QVERIFY(signIn(first, kMark + "-out"));
        QSignalSpy changed(first.session.get(), &ErpSession::changed);
        QCoro::waitFor(first.session->signOut());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!first.session->isLoggedIn());
        QVERIFY(!first.session->currentStore());
        // The session forgets the enterprise name, while the preferences keep it, as the check
        // after this block shows.
        QVERIFY(!first.session->enterpriseName());
        QVERIFY(first.session->stores().isEmpty());
        QVERIFY(!first.client->token());
        QVERIFY(!first.client->storeId());
        QVERIFY(first.client->hasRefreshHook()); // the hooks stay
        const QList<FakeRequest> logout = m_server->requestsTo("/logout", "POST");
        QCOMPARE(logout.size(), 1);
        // The request carries the token although the client has none afterwards, so the token is
        // dropped only after it was used for the sign-out.
        QCOMPARE(logout[0].header("authorization"), ("Bearer " + kMark + "-out").toUtf8());
        QCOMPARE(logout[0].body, QByteArray("{}"));
    }
    QVERIFY(!storedToken());
    QCOMPARE(m_prefs->text(ErpSession::kEnterpriseKey), QStringLiteral("鸢尾商贸"));
    m_server->clearLog();
    // A new store object again, so that a signed-out start is not merely due to the state of the
    // old one.
    m_credentials = newStore();
    Run second = makeRun();
    QCoro::waitFor(second.session->restore());
    QVERIFY(!second.session->isLoggedIn());
    QVERIFY(m_server->requests().isEmpty());
}

void TestErpSession::signOutIsBoundedAndBestEffort_data()
{
    QTest::addColumn<int>("status"); // 0: the server never answers
    QTest::newRow("silent server") << 0;
    QTest::newRow("server error") << 500;
    QTest::newRow("refused") << 401;
}

// Signing out must work on this computer whatever the server does. The request is a courtesy to
// the server, sent once and given up after the sign-out limit.
void TestErpSession::signOutIsBoundedAndBestEffort()
{
    QFETCH(int, status);
    m_server->on("POST", "/logout", [status](const FakeRequest &) {
        return status == 0 ? silent() : FakeResponse::json(QJsonObject{{"message", "x"}}, status);
    });
    // Needed for the 401 row, where the client may try to renew the token: that attempt must fail
    // and not bring the session back.
    m_server->onJson("POST", "/refresh", QJsonObject{}, 401);
    // A single send could take 5 s, so the short time measured below is due to the sign-out limit
    // of 300 ms.
    Run run = makeRun(5000, 20);
    QVERIFY(signIn(run, kMark + "-bounded"));
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(run.session->signOut());
    QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
    // In the silent case the session really waits for its limit, with 10 ms allowed for coarse
    // timers. The other rows are answered and may end earlier.
    if (status == 0)
        QVERIFY(clock.elapsed() >= 290);
    QVERIFY(!run.session->isLoggedIn());
    QVERIFY(!run.client->token());
    QVERIFY(!storedToken());
    QVERIFY(!m_prefs->contains(ErpSession::kUserKey));
    QCOMPARE(m_server->count("/logout"), 1);
}

// When a request is refused and the token cannot be renewed, the session signs itself out without
// asking the server. The caller of the request still gets its error.
void TestErpSession::failedRenewalSignsOutSilently()
{
    m_server->onJson("GET", "/products", QJsonObject{{"message", "expired"}}, 401);
    m_server->onJson("POST", "/refresh", QJsonObject{{"message", "expired"}}, 401);
    Run run = makeRun();
    QVERIFY(signIn(run, kMark + "-expired"));
    QVERIFY(m_prefs->contains(ErpSession::kUserKey));
    QSignalSpy changed(run.session.get(), &ErpSession::changed);

    const ApiResult r = QCoro::waitFor(run.client->get("/products"));
    QCOMPARE(r.error->kind, ApiErrorKind::unauthorized);
    // The sign-out runs on by itself after the request has returned, so the end state has to be
    // waited for. The preferences are part of the condition because they may be cleared later than
    // the token.
    QTRY_VERIFY_WITH_TIMEOUT(
        !run.session->isLoggedIn() && changed.count() >= 1 && !m_prefs->contains(ErpSession::kUserKey), 3000);
    const QList<FakeRequest> refresh = m_server->requestsTo("/refresh", "POST");
    // One renewal for one refused request: a refused renewal is not tried again.
    QCOMPARE(refresh.size(), 1);
    QCOMPARE(refresh[0].body, QByteArray("{}"));
    QCOMPARE(refresh[0].header("authorization"), ("Bearer " + kMark + "-expired").toUtf8());
    QCOMPARE(m_server->count("/logout"), 0);
    QVERIFY(!run.client->token());
    QVERIFY(!QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)));
    QCOMPARE(m_prefs->text(ErpSession::kEnterpriseKey), QStringLiteral("鸢尾商贸"));

    // Signed out, the renewal step sends nothing.
    m_server->clearLog();
    // The hooks are still set after a sign-out. With no token left the renewal step has nothing to
    // send, and the request simply fails as unauthorized.
    const ApiResult again = QCoro::waitFor(run.client->get("/products"));
    QCOMPARE(again.error->kind, ApiErrorKind::unauthorized);
    QCOMPARE(m_server->count("/refresh"), 0);
}

// A refused request, a renewal and a repeat of the request happen inside one get(), so the caller
// sees only the final success.
void TestErpSession::renewalStoresTheNewToken()
{
    int calls = 0;
    m_server->on("GET", "/products", [&calls](const FakeRequest &) {
        // The first request is answered with 401 and each later one with data, so get() can
        // succeed only if the client repeats the request after the renewal.
        return ++calls == 1 ? FakeResponse::json(QJsonObject{{"message", "expired"}}, 401)
                            : FakeResponse::json(QJsonObject{{"data", QJsonArray{}}});
    });
    m_server->onJson("POST", "/refresh", QJsonObject{{"data", QJsonObject{{"token", kMark + "-renewed"}}}});
    Run run = makeRun();
    QVERIFY(signIn(run, kMark + "-old"));
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    QCOMPARE(run.client->token(), kMark + "-renewed");
    QCOMPARE(m_server->requestsTo("/products").last().header("authorization"),
             ("Bearer " + kMark + "-renewed").toUtf8());
    QVERIFY(run.session->isLoggedIn());
    // The new token must replace the old one in the store as well, or the next start would use the
    // one that has expired.
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), kMark + "-renewed");
    if (!noKeyringRun())
        QCOMPARE(storedToken(), kMark + "-renewed");
}

void TestErpSession::unreachableCredentialStoreKeepsTheTokenForThisRunOnly()
{
    if (!noKeyringRun())
        QSKIP("runs with the credential store unreachable");
    Run run = makeRun();
    QSignalSpy notRemembered(run.session.get(), &ErpSession::signInNotRemembered);
    QVERIFY(signIn(run, kMark + "-memory"));
    QVERIFY(run.session->isLoggedIn());
    QVERIFY(m_credentials->isMemoryOnly());
    // Said once, after the sign-in; a renewed token says nothing more.
    QCOMPARE(notRemembered.size(), 1);
    m_server->onJson("POST", "/refresh", QJsonObject{{"token", kMark + "-memory-renewed"}});
    // The counter lives inside the lambda, which has to be mutable to change it. The first request
    // gets a 401 and starts a renewal.
    m_server->on("GET", "/products", [calls = 0](const FakeRequest &) mutable {
        return ++calls == 1 ? FakeResponse::json(QJsonObject{{"message", "expired"}}, 401)
                            : FakeResponse::json(QJsonObject{{"data", QJsonArray{}}});
    });
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    QCOMPARE(run.client->token(), kMark + "-memory-renewed");
    // Still one: storing the renewed token also fails to reach the system store, but the user has
    // already been told.
    QCOMPARE(notRemembered.size(), 1);
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), kMark + "-memory-renewed");
    QVERIFY(signIn(run, kMark + "-memory"));
    QCOMPARE(QCoro::waitFor(m_credentials->read(ErpSession::kTokenKey)), kMark + "-memory");
    const QByteArray file = prefsFileBytes();
    // Shows first that the profile is in these bytes. Without it, the missing token key on the
    // next line would also hold for an empty file.
    QVERIFY(file.contains("erp_user_json"));
    QVERIFY(!file.contains("erp_auth_token"));

    // The next start has no token and asks for a sign-in.
    m_server->clearLog();
    // A new object starts with an empty memory, as a new process would.
    m_credentials = newStore();
    Run next = makeRun();
    QCoro::waitFor(next.session->restore());
    QVERIFY(!next.session->isLoggedIn());
    QVERIFY(!next.client->token());
    QVERIFY(m_server->requests().isEmpty());
}

// The window may be closed while a sign-in is on its way. The waiting coroutine must then end with
// false and touch neither the client nor the store.
void TestErpSession::sessionDestroyedDuringSignIn()
{
    m_server->on("POST", "/login",
                 [](const FakeRequest &) { return FakeResponse::json(loginAnswer(kMark + "-gone")).delayed(200); });
    Run run = makeRun();
    QCoro::Task<bool> pending = run.session->login(QStringLiteral("wang"), QString(), QStringLiteral("pw"));
    // The answer is delayed by 200 ms, so after 50 ms the request is out and login() is waiting
    // for it.
    QTest::qWait(50);
    run.session.reset();
    QVERIFY(!QCoro::waitFor(std::move(pending)));
    // Waits past the moment the answer would have arrived, so that a late effect of it would show
    // in the checks below.
    QTest::qWait(300);
    QVERIFY(!run.client->token());
    QVERIFY(!storedToken());
}

// Runs this same program again as a child whose session bus never answers. A separate process is
// used because the bus address comes from the environment the process starts with.
void TestErpSession::hungCredentialStoreDoesNotHangStartUp()
{
    // The variable is set for the child only. The check keeps a child from starting children of
    // its own.
    if (qEnvironmentVariableIsSet("ERP_TEST_KEYRING_LIMIT_MS"))
        QSKIP("this is the child run");
    // A session bus that accepts connections and never answers: every credential job hangs.
    QLocalServer bus;
    QVERIFY(bus.listen(m_dir->filePath(QStringLiteral("hung-bus"))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus.fullServerName());
    // The child counts as a run without a credential store, so the tests in it expect the token in
    // memory. The short limit set next keeps each hanging job to 300 ms.
    env.insert("ERP_TEST_NO_KEYRING", "1");
    env.insert("ERP_TEST_KEYRING_LIMIT_MS", "300");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The tests are picked by name, so renaming one of these slots means changing the list here as
    // well.
    child.start(QCoreApplication::applicationFilePath(),
                {"credentialStoreBackend", "restoreWithoutTokenSendsNothing",
                 "unreachableCredentialStoreKeepsTheTokenForThisRunOnly", "restartAfterSwitchStoreRestoresThatStore",
                 "loginIsShownBeforeTheCredentialStoreAnswers"});
    QVERIFY(child.waitForStarted());
    // Waits with the event loop running and not with waitForFinished(), so that the bus of this
    // process goes on accepting connections while the child works.
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 120000);
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // Seven are the five named tests plus initTestCase() and cleanupTestCase(), which QtTest
    // counts too. A skipped test is not counted as passed, so this also proves that all five
    // really ran. Adding a name above changes the number.
    QVERIFY2(output.contains("Totals: 7 passed, 0 failed"), output.constData());
}

// Takes one session through sign-in, renewal, sign-out and a new start with debug logging on, and
// checks that the log is useful and that it gives away neither a token nor the password.
void TestErpSession::theLogSaysEachStepAndNoSecret()
{
    int calls = 0;
    m_server->on("GET", "/products", [&calls](const FakeRequest &) {
        return ++calls == 1 ? FakeResponse::json(QJsonObject{{"message", "expired"}}, 401)
                            : FakeResponse::json(QJsonObject{{"data", QJsonArray{}}});
    });
    m_server->onJson("POST", "/refresh", QJsonObject{{"data", QJsonObject{{"token", kMark + "-renewed"}}}});
    m_server->onJson("POST", "/login", loginAnswer(kMark + "-first"));
    m_server->onJson("POST", "/logout", QJsonObject{});
    const auto lines = [](const char *category) {
        QStringList found;
        for (const QString &m : std::as_const(g_messages))
            if (m.startsWith(QLatin1String(category) + QLatin1Char(':')))
                found << m;
        return found;
    };

    // Silent unless turned on.
    {
        Run quiet = makeRun();
        // The password carries kMark too, so the search in cleanup() would find it as well as the
        // tokens.
        QVERIFY(QCoro::waitFor(quiet.session->login(QStringLiteral("wang"), QString(), kMark + "-password")));
        QVERIFY(lines("erp.session").isEmpty() && lines("erp.credentials").isEmpty());
        QCoro::waitFor(quiet.session->signOut(true));
    }

    // Switched on only after the quiet run, which has shown that by default neither category
    // writes anything.
    QLoggingCategory::setFilterRules(QStringLiteral("erp.*.debug=true"));
    Run run = makeRun();
    QVERIFY(QCoro::waitFor(run.session->login(QStringLiteral("wang"), QString(), kMark + "-password")));
    // The quiet run asked for no products, so this is the first such request. It gets the 401 that
    // brings the renewal lines into the log.
    QVERIFY(QCoro::waitFor(run.client->get("/products")).ok());
    QCoro::waitFor(run.session->signOut(false));
    // The sign-out before has removed the token, so this start must log that there is no stored
    // sign-in.
    Run next = makeRun();
    QCoro::waitFor(next.session->restore());
    // The filter rules hold for the whole process, so they are set back before any other test
    // runs.
    QLoggingCategory::setFilterRules(QStringLiteral("erp.*.debug=false"));

    const QString session = lines("erp.session").join(QLatin1Char('\n'));
    // These texts are matched literally. Rewording a log line in the session means changing the
    // list here.
    for (const char *step :
         {"signed in", "renewal asked for", "renewed", "sign-out asked for", "restore: no stored sign-in"})
        QVERIFY2(session.contains(QLatin1String(step)),
                 qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(step, session)));
    const QString credentials = lines("erp.credentials").join(QLatin1Char('\n'));
    QVERIFY2(credentials.contains(noKeyringRun() ? QStringLiteral("kept for this run only")
                                                 : QStringLiteral("write: stored")),
             qPrintable(credentials));
    // cleanup() checks that no line carries a token; the password must not appear either.
    for (const QString &m : std::as_const(g_messages))
        QVERIFY2(!m.contains(QStringLiteral("-password")), qPrintable(m));
}

// A main function with a QCoreApplication: the tests need an event loop for the network and the
// coroutines, but no display. The include below it brings in the generated code for the Q_OBJECT
// class, which is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestErpSession)
#include "tst_erp_session.moc"
