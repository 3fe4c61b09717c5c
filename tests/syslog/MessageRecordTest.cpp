/*
 * Checks the message as a record: its defaults, its setters, copying, ownership and the default
 * host name. PRI, facility and severity are three views of one value, so each setter test also
 * reads the other two. Refused values must raise an error and leave the earlier state alone, which
 * is why those tests first set something other than the default. The host tests put their own
 * resolver in place with ResetLocalHostAddress before making messages, because the address is
 * looked up once and then shared by the process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "SyslogFixture.h"

namespace {

using MessageRecordTest = SyslogFixture;

// One PRI with the facility and severity it splits into, and the texts shown for them.
struct PriCase {
  int pri;
  TIdSyslogFacility facility;
  TIdSyslogSeverity severity;
  const char* facilityText;
  const char* severityText;
};

// Covers both ends of the range and values between: 0 is 0 * 8 + 0, 191 is 23 * 8 + 7, 64 is 8 * 8
// + 0, 77 is 9 * 8 + 5 and 34 is 4 * 8 + 2.
const PriCase kPriCases[] = {
    {0, sfKernel, slEmergency, "kernel messages", "Emergency: system is unusable"},
    {191, sfLocalUseSeven, slDebug, "local use 7  (local7)", "Debug: debug-level messages"},
    {64, sfUUCP, slEmergency, "UUCP subsystem", "Emergency: system is unusable"},
    {77, sfClockDaemonOne, slNotice, "clock daemon (1)",
     "Notice: normal but significant condition"},
    {34, sfSecurityOne, slCritical, "security/authorization messages (1)",
     "Critical: critical conditions"},
};

}  // namespace

TEST_F(MessageRecordTest, NewMessageHasTheDefaults) {
  EXPECT_EQ(message->Pri(), 13);
  EXPECT_EQ(message->Facility(), sfUserLevel);
  EXPECT_EQ(message->Severity(), slNotice);
  EXPECT_EQ(message->Hostname(), kDefaultHost);
  // Zero marks a message that has parsed nothing yet; the clock is read for a datagram, not for a
  // new message.
  EXPECT_EQ(message->MessageTime(), 0.0);
  EXPECT_EQ(message->DatagramText(), "");
  EXPECT_EQ(message->SenderAddress(), "");
  EXPECT_EQ(message->Msg().Text(), "");
  EXPECT_FALSE(message->Msg().PIDAvailable());
}

TEST_F(MessageRecordTest, ResetGivesBackEveryDefaultOfANewMessage) {
  // Together with the flag and the name set below, this moves the compared fields away from their
  // defaults, so a field that Reset forgot would be noticed.
  Receive("<34>Oct 11 22:14:15 mymachine su[7]: 'su root' failed");
  message->Msg().SetPIDAvailable(true);
  message->SetName("handled");
  message->Reset();
  // Comparing with a new message instead of literals keeps the test right when a default changes.
  const TIdSysLogMessage fresh(nullptr);
  EXPECT_EQ(message->Pri(), fresh.Pri());
  EXPECT_EQ(message->Facility(), fresh.Facility());
  EXPECT_EQ(message->Severity(), fresh.Severity());
  EXPECT_EQ(message->Hostname(), fresh.Hostname());
  EXPECT_EQ(message->MessageTime(), fresh.MessageTime());
  EXPECT_EQ(message->DatagramText(), fresh.DatagramText());
  EXPECT_EQ(message->SenderAddress(), fresh.SenderAddress());
  EXPECT_EQ(message->Msg().Text(), fresh.Msg().Text());
  EXPECT_EQ(message->Msg().PIDAvailable(), fresh.Msg().PIDAvailable());
  EXPECT_EQ(message->Name(), fresh.Name());
}

TEST_F(MessageRecordTest, AResetMessageReadsLikeANewOne) {
  // Run in all 16 ordered pairs, including each datagram after itself. The long one comes before
  // short and empty ones, so bytes left in a reused buffer would show.
  const std::string datagrams[] = {"<34>Oct 11 22:14:15 mymachine su: 'su root' failed",
                                   "no syslog", "",
                                   "<1>Jan  1 00:00:01 h " + std::string(2000, 'x')};
  for (const std::string& first : datagrams) {
    for (const std::string& second : datagrams) {
      SCOPED_TRACE(first + " then " + second);
      Receive(first);
      message->Reset();
      Receive(second);
      // Receive works on the fixture's message, so the reused one is moved aside and a new one put
      // in its place to read the same datagram.
      const auto reused = std::move(message);
      message = std::make_unique<TIdSysLogMessage>(nullptr);
      Receive(second);
      EXPECT_EQ(reused->Pri(), message->Pri());
      EXPECT_EQ(reused->Hostname(), message->Hostname());
      EXPECT_EQ(reused->MessageTime(), message->MessageTime());
      EXPECT_EQ(reused->DatagramText(), message->DatagramText());
      EXPECT_EQ(reused->Msg().Text(), message->Msg().Text());
    }
  }
}

TEST_F(MessageRecordTest, PriSetsFacilityAndSeverity) {
  for (const PriCase& c : kPriCases) {
    SCOPED_TRACE(c.pri);
    message->SetPri(c.pri);
    EXPECT_EQ(message->Pri(), c.pri);
    EXPECT_EQ(message->Facility(), c.facility);
    EXPECT_EQ(message->Severity(), c.severity);
    EXPECT_STREQ(FacilityText(message->Facility()), c.facilityText);
    EXPECT_STREQ(SeverityText(message->Severity()), c.severityText);
  }
}

TEST_F(MessageRecordTest, PriOutside0To191IsRefusedAndChangesNothing) {
  // 77 differs from the default 13, which tells "unchanged" from "set back to the default".
  message->SetPri(77);
  // 192 is the first value past the range. 256 would become 0 if it were cut to eight bits before
  // the check, so the full int has to be examined.
  for (int value : {192, 255, 256, -1}) {
    SCOPED_TRACE(value);
    try {
      message->SetPri(value);
      // Records the failure without leaving the loop, so the remaining values are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidSyslogMessage& e) {
      EXPECT_EQ(e.Message(),
                "Invalid syslog message: incorrect PRI number \"" + std::to_string(value) + "\"");
    }
    EXPECT_EQ(message->Pri(), 77);
    EXPECT_EQ(message->Facility(), sfClockDaemonOne);
    EXPECT_EQ(message->Severity(), slNotice);
  }
  // A refusal leaves the message usable: the next valid value is accepted.
  EXPECT_NO_THROW(message->SetPri(77));
}

TEST_F(MessageRecordTest, FacilityAndSeverityRecomputePri) {
  // A new message has severity 5, which is kept: 8 * 8 + 5 = 69, and below 9 * 8 + 5 = 77.
  message->SetFacility(sfUUCP);
  EXPECT_EQ(message->Pri(), 69);
  message->SetFacility(sfClockDaemonOne);
  EXPECT_EQ(message->Pri(), 77);
  // Now the facility is kept instead: 9 * 8 + 7 = 79.
  message->SetSeverity(slDebug);
  EXPECT_EQ(message->Pri(), 79);
  EXPECT_EQ(message->Facility(), sfClockDaemonOne);
}

TEST_F(MessageRecordTest, ValuesOutsideTheEnumerationsKeepTheInvariant) {
  message->SetPri(191);
  // Unlike SetPri, these setters do not throw on a value outside the enumeration. From 191 the
  // facility must still be 23 and the severity 7, so that PRI stays 23 * 8 + 7 and never leaves 0
  // to 191.
  message->SetFacility(static_cast<TIdSyslogFacility>(99));
  EXPECT_EQ(message->Facility(), sfLocalUseSeven);
  message->SetSeverity(static_cast<TIdSyslogSeverity>(99));
  EXPECT_EQ(message->Severity(), slDebug);
  EXPECT_EQ(message->Pri(), 191);
}

// Only the space is refused here, since it ends the host name in a datagram; a tab and an empty
// name are accepted.
TEST_F(MessageRecordTest, HostnameWithASpaceIsRefused) {
  message->SetHostname("old");
  try {
    message->SetHostname("my host");
    ADD_FAILURE() << "accepted";
  } catch (const EInvalidSyslogMessage& e) {
    EXPECT_EQ(e.Message(),
              "Invalid host name. A SYSLOG host name cannot contain any space (\"my host\")+");
  }
  EXPECT_EQ(message->Hostname(), "old");
  message->SetHostname("tab\there");
  EXPECT_EQ(message->Hostname(), "tab\there");
  message->SetHostname("");
  EXPECT_EQ(message->Hostname(), "");
}

TEST_F(MessageRecordTest, AssignTakesPriHostTextAndTimeOnly) {
  TIdSysLogMessage source(nullptr);
  Receive("<34>Oct 11 22:14:15 mine su: mine");
  // Setting the text also parses it, which fills the fields that Assign copies.
  source.SetDatagramText("<77>Jan  2 03:04:05 theirs cron: theirs");
  message->Assign(source);
  EXPECT_EQ(message->Pri(), 77);
  EXPECT_EQ(message->Facility(), sfClockDaemonOne);
  EXPECT_EQ(message->Hostname(), "theirs");
  EXPECT_EQ(message->Msg().Text(), "cron: theirs");
  EXPECT_DOUBLE_EQ(message->MessageTime(), source.MessageTime());
  // The receiver keeps its own datagram and sender, so after Assign the stored datagram no longer
  // matches the parsed fields.
  EXPECT_EQ(message->DatagramText(), "<34>Oct 11 22:14:15 mine su: mine");
  EXPECT_EQ(message->SenderAddress(), kSender);
}

TEST_F(MessageRecordTest, AssignFromAnotherKindIsRefused) {
  TIdSysLogMsgPart part;
  // The type of the source is checked at run time: a message part and a plain component both
  // compile as arguments and are refused with EConvertError.
  EXPECT_THROW(message->Assign(part), EConvertError);
  TComponent other(nullptr);
  EXPECT_THROW(message->Assign(other), EConvertError);
}

TEST_F(MessageRecordTest, SetMsgCopiesTheTextIntoTheOwnPart) {
  // The address is compared afterwards: SetMsg copies into the existing part, so references
  // obtained from Msg() stay valid.
  const TIdSysLogMsgPart* own = &message->Msg();
  TIdSysLogMsgPart part;
  part.SetText("su[1]: x");
  part.SetPIDAvailable(true);
  message->SetMsg(part);
  EXPECT_EQ(&message->Msg(), own);
  EXPECT_EQ(message->Msg().Text(), "su[1]: x");
  // The flag is not copied with the text; the message's own part keeps its setting.
  EXPECT_FALSE(message->Msg().PIDAvailable());
}

TEST_F(MessageRecordTest, OwnerFreesTheMessagesItStillOwns) {
  TComponent owner(nullptr);
  auto* first = new TIdSysLogMessage(&owner);
  // No pointer is kept, because the owner deletes it.
  new TIdSysLogMessage(&owner);
  EXPECT_EQ(owner.ComponentCount(), 2u);
  // Deleting an owned message takes it off the owner's list; otherwise the owner would delete it a
  // second time.
  delete first;
  EXPECT_EQ(owner.ComponentCount(), 1u);
}  // the owner frees the second; LeakSanitizer would report it otherwise

TEST_F(MessageRecordTest, DefaultHostIsLookedUpOncePerProcess) {
  // Static, so the resolver can count without capturing it and the counter outlives the test.
  static std::atomic<int> lookups{0};
  // Drops the known address and installs the counting resolver, so the first message below has to
  // look up again.
  ResetLocalHostAddress([] {
    ++lookups;
    return std::string("10.9.8.7");
  });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(TIdSysLogMessage(nullptr).Hostname(), "10.9.8.7");
  EXPECT_EQ(lookups.load(), 1);
}

TEST_F(MessageRecordTest, ThreadsMakingMessagesShareOneLookup) {
  static std::atomic<int> lookups{0};
  ResetLocalHostAddress([] {
    ++lookups;
    return std::string("10.9.8.7");
  });
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    // Captures wrong by reference, so the threads must be joined before it goes out of scope.
    threads.emplace_back([&wrong] {
      for (int i = 0; i < 100; ++i) {
        if (TIdSysLogMessage(nullptr).Hostname() != "10.9.8.7") ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // 400 messages from four threads, possibly all asking before the address is known, must still
  // cause a single lookup.
  EXPECT_EQ(lookups.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(MessageRecordTest, FailedHostLookupGivesAnEmptyDefault) {
  // An exception from the resolver must not escape the constructor. The return type is spelled out
  // because a lambda that only throws would be deduced to return void.
  ResetLocalHostAddress([]() -> std::string { throw std::runtime_error("no resolver"); });
  EXPECT_EQ(TIdSysLogMessage(nullptr).Hostname(), "");
  ResetLocalHostAddress([] { return std::string(); });
  TIdSysLogMessage message2(nullptr);
  EXPECT_EQ(message2.Hostname(), "");
  // An empty default does not get in the way of a host name read from a datagram.
  message2.SetDatagramText("<13>Oct 11 22:14:15 h x");
  EXPECT_EQ(message2.Hostname(), "h");
}

// Whatever the machine's network set-up, the real lookup answers without
// failing: a dotted IPv4 address or nothing.
TEST(LocalHostAddress, SystemResolverGivesAnIPv4AddressOrNothing) {
  // Calls the resolver directly, past the shared address that other tests replace.
  const std::string address = ResolveLocalHostAddress();
  if (address.empty()) GTEST_SKIP() << "this machine's host name has no IPv4 address";
  // Checks the shape only, since the address differs between machines: three dots, and nothing but
  // digits and dots.
  EXPECT_EQ(std::count(address.begin(), address.end(), '.'), 3) << address;
  EXPECT_EQ(address.find_first_not_of("0123456789."), std::string::npos) << address;
}
