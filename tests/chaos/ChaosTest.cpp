// A chaos run of the real main window: two threads flood it with good and bad
// datagrams while a seeded random sequence works every command, and the
// window's promises are checked after each step. Replay a failure with
// CHAOS_SEED=<seed printed> (timing differs, the sequence of commands does not).

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "ChaosModals.h"
#include "ChaosSenders.h"
#include "IdSysLogServer.h"
#include "MessageList.h"
#include "Rfc4180Reader.h"
#include "TSpinEdit.h"
#include "UdpTestPort.h"
#include "WaitFor.h"
#include "WindowTest.h"

namespace {

constexpr int kColumns = 7;
// Keeps the list within memory while a limit of -1 (no limit) is in force.
constexpr std::size_t kRowCeiling = 20000;

std::uint64_t SeedFromEnvironment() {
  if (const char* text = std::getenv("CHAOS_SEED")) return std::strtoull(text, nullptr, 10);
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

int SecondsFromEnvironment() {
  if (const char* text = std::getenv("CHAOS_SECONDS")) return std::atoi(text);
  return SYSLOG_CHAOS_DEFAULT_SECONDS;
}

enum class Step { Flow, Toggle, ApplyPort, ApplyLimit, Clear, SaveCsv, SaveText, SaveFull, About };

const char* StepName(Step step) {
  static const char* const names[] = {
      "flow",      "toggle Aktiv",          "apply port", "apply limit", "clear", "save csv",
      "save text", "save to a full device", "about"};
  return names[static_cast<int>(step)];
}

class ChaosTest : public WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no /dev/full";
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("full.csv"))));
    Open();
    InstallDeliveryCounter();
  }
  // The counting handler refers to this fixture: the receiver goes first.
  void TearDown() override {
    senders.reset();
    window.reset();
  }

  // Counts every message the receiver hands to the window.
  void InstallDeliveryCounter() {
    TIdSyslogServer& server = *window->IdSyslogServer;
    server.SetActive(false);
    window->Messages->DrainPending();
    delivered = window->Messages->MsgCount();
    const TOnSyslogEvent windowHandler = server.OnSyslog();
    server.SetOnSyslog([this, windowHandler](TComponent* sender, TIdSysLogMessage& message,
                                             TIdSocketHandle& binding) {
      delivered.fetch_add(1);
      windowHandler(sender, message, binding);
    });
    server.SetActive(true);
    window->UpdateServerStatus();
  }

  Step Pick() {
    const auto& list = *window->Messages;
    if (list.MaxMsg() > kRowCeiling && list.Model()->RowCount() > kRowCeiling / 2) {
      return Step::ApplyLimit;
    }
    static const Step weighted[] = {
        Step::Flow,      Step::Flow,      Step::Flow,       Step::Toggle,   Step::Toggle,
        Step::ApplyPort, Step::ApplyPort, Step::ApplyLimit, Step::Clear,    Step::Clear,
        Step::SaveCsv,   Step::SaveCsv,   Step::SaveText,   Step::SaveFull, Step::About};
    return weighted[Below(std::size(weighted))];
  }

  std::size_t Below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  }

  void Run(Step step) {
    if (step != Step::Flow && step != Step::About && step != Step::Clear) Pause();
    switch (step) {
      case Step::Flow:
        QTest::qWait(static_cast<int>(10 + Below(90)));
        break;
      case Step::Toggle:
        window->Action_Active->trigger();
        break;
      case Step::ApplyPort:
        Apply(PickPort(), window->SE_MaxMsg->Value());
        break;
      case Step::ApplyLimit:
        Apply(window->SE_Port->Value(), PickLimit());
        break;
      case Step::Clear:
        Clear(Below(2) == 0);
        break;
      case Step::SaveCsv:
        SaveCsvAndReadBack();
        break;
      case Step::SaveText:
        Save(QStringLiteral("chaos-text"), 2);
        break;
      case Step::SaveFull:
        SaveToFullDevice();
        break;
      case Step::About:
        window->MNU_Info->trigger();
        break;
    }
    if (senders->Sent() > 0 && step != Step::Flow && step != Step::About && step != Step::Clear) {
      ExpectEveryDeliveryCounted();
    }
    Resume();
  }

  int PickPort() {
    switch (Below(5)) {
      case 0:
        return FreeUdpPort();
      case 1:
        return busy.Port();
      case 2:
        return 0;
      case 3:
        return FreeUdpPort() + 65536;  // the binding takes the low 16 bits
      default:
        return FreeUdpPort() - 65536;
    }
  }

  int PickLimit() {
    const auto& list = *window->Messages;
    if (list.MaxMsg() > kRowCeiling && list.Model()->RowCount() > kRowCeiling / 2) return 1000;
    static const int limits[] = {0, 1, 1000, -1};
    return limits[Below(std::size(limits))];
  }

  void Apply(int portValue, int limit) {
    window->SE_Port->SetValue(portValue);
    window->SE_MaxMsg->SetValue(limit);
    window->SE_PortChange();
    if (window->B_Apply->isEnabled()) window->B_Apply->click();
  }

  void Clear(bool yes) {
    const std::size_t before = window->Messages->Model()->RowCount();
    modals.PlanClear(yes);
    window->Action_Clear->trigger();
    const std::size_t after = window->Messages->Model()->RowCount();
    if (yes) {
      EXPECT_EQ(after, 0u);
    } else {
      EXPECT_GE(after, before);
    }
  }

  QStringList Save(const QString& name, int fileType) {
    modals.TakeSeen();
    modals.PlanSave(dir.filePath(name), fileType);
    window->Action_Save->trigger();
    return modals.TakeSeen();
  }

  void SaveToFullDevice() {
    const QStringList seen = Save(QStringLiteral("full.csv"), 1);
    EXPECT_TRUE(seen.filter(QStringLiteral("Fehler beim Schreiben der Datei")).size() == 1)
        << seen.join(QStringLiteral(" | ")).toStdString();
  }

  // Saved while nothing arrives, the file must hold exactly the list's rows.
  void SaveCsvAndReadBack() {
    WaitUntilQuiet();
    const std::vector<CsvRecord> rows = Snapshot();
    const std::uint64_t before = delivered.load();
    const QString name = QStringLiteral("chaos-%1.csv").arg(steps);
    const QStringList seen = Save(name, 1);
    ASSERT_TRUE(seen.contains(QStringLiteral("Information: Datei erfolgreich gespeichert!")))
        << seen.join(QStringLiteral(" | ")).toStdString();
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.remove();
    const auto records =
        ReadRfc4180(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    ASSERT_TRUE(records.has_value()) << "not RFC 4180";
    ASSERT_FALSE(records->empty());
    for (const CsvRecord& record : *records) ASSERT_EQ(record.size(), std::size_t{kColumns});
    if (delivered.load() != before) {
      ++savesNotCompared;  // a straggler arrived meanwhile; the list may differ
      return;
    }
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), records->begin() + 1, records->end()))
        << "rows " << rows.size() << ", lines " << records->size() - 1;
    ++savesCompared;
  }

  std::vector<CsvRecord> Snapshot() const {
    const auto& model = *window->Messages->Model();
    std::vector<CsvRecord> rows(model.RowCount(), CsvRecord(kColumns));
    for (std::size_t row = 0; row < rows.size(); ++row) {
      for (int column = 0; column < kColumns; ++column) {
        rows[row][static_cast<std::size_t>(column)] = std::string(model.Text(row, column));
      }
    }
    return rows;
  }

  void Pause() { senders->SetTarget(0); }
  void Resume() {
    if (window->IdSyslogServer->Active()) senders->SetTarget(BoundPort());
  }

  // Senders paused: every message handed to the window reaches the list.
  void ExpectEveryDeliveryCounted() {
    EXPECT_TRUE(WaitFor([this] { return window->Messages->MsgCount() == delivered.load(); }))
        << "MsgCount " << window->Messages->MsgCount() << ", delivered " << delivered.load();
  }

  // Senders paused: waits until the receiver has handed over what was in flight.
  void WaitUntilQuiet() {
    for (int round = 0; round < 50; ++round) {
      ExpectEveryDeliveryCounted();
      const std::uint64_t seen = delivered.load();
      QTest::qWait(50);
      if (delivered.load() == seen && window->Messages->MsgCount() == seen) return;
    }
  }

  void CheckInvariants() {
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    window->Messages->DrainPending();
    EXPECT_LE(window->Messages->Model()->RowCount(), std::size_t{window->Messages->MaxMsg()});
    EXPECT_EQ(Panel(0), window->IdSyslogServer->Active() ? QStringLiteral("Server aktiv")
                                                         : QStringLiteral("Server inaktiv"));
  }

  QTemporaryDir dir;
  BlockedUdpPort busy;
  std::mt19937_64 random;
  std::unique_ptr<ChaosSenders> senders;
  ChaosModals modals;
  std::atomic<std::uint64_t> delivered{0};
  int steps = 0;
  int savesCompared = 0;
  int savesNotCompared = 0;
};

}  // namespace

TEST_F(ChaosTest, WindowKeepsItsPromisesUnderFloodAndRandomCommands) {
  const std::uint64_t seed = SeedFromEnvironment();
  const int seconds = SecondsFromEnvironment();
  std::cout << "chaos seed=" << seed << " seconds=" << seconds << std::endl;
  RecordProperty("seed", std::to_string(seed));
  random.seed(seed);
  senders = std::make_unique<ChaosSenders>(seed, 2);
  Resume();

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end && !HasFailure()) {
    const Step step = Pick();
    SCOPED_TRACE(testing::Message()
                 << "seed " << seed << ", step " << steps << ": " << StepName(step));
    Run(step);
    CheckInvariants();
    ++steps;
  }
  Pause();
  WaitUntilQuiet();
  ExpectEveryDeliveryCounted();
  const std::uint64_t sent = senders->Sent();
  senders.reset();
  std::cout << "chaos seed=" << seed << " steps=" << steps << " sent=" << sent
            << " delivered=" << delivered.load() << " csv_compared=" << savesCompared
            << " csv_not_compared=" << savesNotCompared << std::endl;
  EXPECT_GT(steps, 0);
}
