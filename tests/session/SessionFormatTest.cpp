// The session format's writer and reader together: what is written reads
// back as it was, every line kind, whole or as a journal, and what is cut
// short or changed is found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/session/SessionFormat.h"
#include "machine/session/SessionReader.h"

namespace attractor::testing {
namespace {

using machine::KeyPress;
using machine::Modifiers;
using machine::SessionForPlayback;
using machine::SessionInput;
using machine::SessionRefusal;

KeyPress press(std::uint8_t make, std::uint8_t character, Modifiers modifiers, bool queues) {
  KeyPress p;
  p.makeCode = make;
  p.charCode = character;
  p.scanCode = make;
  p.modifiers = modifiers;
  p.queues = queues;
  return p;
}

struct Written {
  std::int64_t atNanos;
  SessionInput input;  // no presses and no close: a late reading
  int ordinal = 0;
  std::int64_t lateNanos = 0;
};

// Every kind of line: presses with each modifier and none, one that
// queues nothing, several at once, a close alone and after presses, late
// readings (with a second one at the same moment), at moments that need
// every decimal.
const std::vector<Written>& everyKind() {
  static const std::vector<Written> lines = {
      {300'000'000, {{press(57, ' ', {}, true)}, false}},
      {300'000'001, {{press(30, 'A', {true, false, false}, true), press(30, 1, {false, true, false}, true)}, false}},
      {1'250'000'000, {}, 1, 7'000'000},
      {1'250'000'000, {}, 3, 123'456'789},
      {2'000'000'000, {{press(42, 0, {true, false, false}, false)}, false}},
      {2'500'000'000, {{press(16, 0, {false, false, true}, true)}, true}},
      {86'399'999'999'999, {{}, true}},
  };
  return lines;
}

void writeAll(machine::SessionWriter& writer, std::vector<std::string>* journal) {
  for (const Written& line : everyKind()) {
    if (line.ordinal != 0) {
      writer.late(line.atNanos, line.ordinal, line.lateNanos);
    } else {
      writer.input(line.atNanos, line.input);
    }
    if (journal != nullptr) {
      journal->push_back(writer.journalSince(line.atNanos));
    }
  }
  if (journal != nullptr) {
    journal->push_back(writer.journalSince(everyKind().back().atNanos + 5));  // a wait alone
  }
}

SessionForPlayback readBack(const std::string& text) {
  auto read = machine::readSessionForPlayback(text);
  if (const auto* refusal = std::get_if<SessionRefusal>(&read)) {
    ADD_FAILURE() << "line " << refusal->lineNumber << ": " << refusal->message << "\n" << text;
    return {};
  }
  return std::get<SessionForPlayback>(read);
}

void expectEveryKind(const SessionForPlayback& session, std::size_t lines) {
  std::size_t input = 0;
  std::size_t late = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    const Written& line = everyKind()[i];
    SCOPED_TRACE(i);
    if (line.ordinal != 0) {
      ASSERT_LT(late, session.lates.size());
      EXPECT_EQ(session.lates[late].atNanos, line.atNanos);
      EXPECT_EQ(session.lates[late].ordinal, line.ordinal);
      EXPECT_EQ(session.lates[late++].lateNanos, line.lateNanos);
      continue;
    }
    ASSERT_LT(input, session.inputs.size());
    const auto& read = session.inputs[input++];
    EXPECT_EQ(read.atNanos, line.atNanos);
    EXPECT_EQ(read.input.close, line.input.close);
    ASSERT_EQ(read.input.presses.size(), line.input.presses.size());
    for (std::size_t k = 0; k < read.input.presses.size(); ++k) {
      EXPECT_EQ(machine::pressToken(read.input.presses[k]), machine::pressToken(line.input.presses[k]));
      EXPECT_EQ(read.input.presses[k].modifiers.shift, line.input.presses[k].modifiers.shift);
      EXPECT_EQ(read.input.presses[k].modifiers.ctrl, line.input.presses[k].modifiers.ctrl);
      EXPECT_EQ(read.input.presses[k].modifiers.alt, line.input.presses[k].modifiers.alt);
      EXPECT_EQ(read.input.presses[k].queues, line.input.presses[k].queues);
    }
  }
  EXPECT_EQ(input, session.inputs.size());
  EXPECT_EQ(late, session.lates.size());
}

TEST(SessionFormat, EveryLineKindReadsBackAsWrittenWholeAndAsAJournal) {
  for (const bool layers : {false, true}) {
    for (const char* speed : {"1", "0.25", "max"}) {
      SCOPED_TRACE(std::string(speed) + (layers ? " layers" : ""));
      machine::SessionWriter writer(layers ? "attractor-layers" : "attractor", 43'210'987'654'321, speed);
      std::vector<std::string> journal;
      writeAll(writer, &journal);
      const std::string whole = writer.finished(86'400'000'000'000);
      const SessionForPlayback read = readBack(whole);
      EXPECT_EQ(read.settings.layers, layers);
      EXPECT_EQ(read.settings.startNanosOfDay, 43'210'987'654'321);
      EXPECT_EQ(read.settings.speed, speed);
      EXPECT_EQ(read.cutAtLine, 0);
      EXPECT_EQ(read.endNanos, 86'400'000'000'000);
      expectEveryKind(read, everyKind().size());
      // The journal: the same lines, with a check line after each flush,
      // read as a session cut short after its last line.
      std::string joined;
      for (std::size_t i = 0; i < journal.size(); ++i) {
        EXPECT_EQ(journal[i].find("\ncheck ") != std::string::npos, i + 1 < journal.size()) << journal[i];
        joined += journal[i];
      }
      const SessionForPlayback journalled = readBack(joined);
      expectEveryKind(journalled, everyKind().size());
      EXPECT_EQ(journalled.cutAtLine, static_cast<int>(machine::linesOf(joined).size()) + 1);
      EXPECT_EQ(journalled.endNanos, everyKind().back().atNanos + 5);
    }
  }
}

TEST(SessionFormat, AJournalCutAnywhereReadsUpToItsLastWholeLine) {
  machine::SessionWriter writer("attractor", 0, "1");
  std::vector<std::string> journal;
  writeAll(writer, &journal);
  std::string joined;
  std::vector<std::size_t> flushEnds;  // where each flush ends in the text
  for (const std::string& part : journal) {
    joined += part;
    flushEnds.push_back(joined.size());
  }
  // Cut at every byte: each whole line before the cut is read, a last line
  // cut inside is not, and the line named is the first not there whole.
  for (std::size_t cut = joined.find("\ninput") + 1; cut < joined.size(); ++cut) {
    const std::string text = joined.substr(0, cut);
    const auto read = machine::readSessionForPlayback(text);
    ASSERT_TRUE(std::holds_alternative<SessionForPlayback>(read))
        << cut << ": " << std::get<SessionRefusal>(read).message << "\n"
        << text;
    const auto& session = std::get<SessionForPlayback>(read);
    const auto lines = machine::linesOf(text);
    // A check line that lacks only its line end is whole.
    const bool whole = lines.back().whole || (joined[cut] == '\n' && lines.back().text.starts_with("check "));
    EXPECT_EQ(session.cutAtLine, whole ? lines.back().number + 1 : lines.back().number) << cut;
    std::size_t flushes = 0;
    while (flushes < flushEnds.size() && flushEnds[flushes] <= cut) {
      ++flushes;
    }
    // Every line of a whole flush is there (a cut inside a flush may keep
    // some of its lines too, never fewer).
    EXPECT_GE(session.inputs.size() + session.lates.size(), flushes) << cut;
  }
}

TEST(SessionFormat, AChangedLineIsRefusedWholeOrJournalledAndAnEndLineNotTheWritersIsNotTakenForACut) {
  machine::SessionWriter writer("attractor", 0, "1");
  std::vector<std::string> journal;
  writeAll(writer, &journal);
  std::string joined;
  for (const std::string& part : journal) {
    joined += part;
  }
  const std::string whole = writer.finished(86'400'000'000'000);
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string space = machine::pressToken(press(57, ' ', {}, true));
  const std::string endLine = whole.substr(whole.rfind("end "));
  struct Case {
    const char* what;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"a press changed", replaced(whole, space, "39200000"), "changed"},
      {"a press changed in a journal", replaced(joined, space, "39200000"), "changed"},
      {"a late reading taken out of a journal", replaced(joined, "late 1 0.007\n", ""), "taken out or added"},
      {"a wait changed in a journal", replaced(joined, "wait 0.3\n", "wait 0.4\n"), "changed"},
      {"an end line not the writer's, with no line end", replaced(whole, endLine, "end 9 0123456789abcdef"),
       "taken out or added"},
      {"a checksum's digit changed, with no line end",
       whole.substr(0, whole.size() - 2) + (whole[whole.size() - 2] == '0' ? "1" : "0"), "changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = machine::readSessionForPlayback(c.text);
    ASSERT_TRUE(std::holds_alternative<SessionRefusal>(read)) << c.text;
    EXPECT_NE(std::get<SessionRefusal>(read).message.find(c.says), std::string::npos)
        << std::get<SessionRefusal>(read).message;
  }
  // Its own end line without the line end is whole.
  const SessionForPlayback read = readBack(whole.substr(0, whole.size() - 1));
  EXPECT_EQ(read.cutAtLine, 0);
}

TEST(SessionFormat, EndAndCheckLinesAreTakenInTheWritersFormOnlyAndKnownCutInsideWhateverTheirBlanks) {
  machine::SessionWriter writer("attractor", 0, "1");
  writer.input(1'000'000, {{press(57, ' ', {}, true)}, false});
  const std::string whole = writer.finished(2'000'000);
  const std::size_t endAt = whole.rfind("end ");
  const std::string endLine = whole.substr(endAt, whole.size() - endAt - 1);  // without its line end
  const std::string count = endLine.substr(4, endLine.find(' ', 4) - 4);
  const std::string digest = endLine.substr(endLine.rfind(' ') + 1);
  // A count with a leading zero is no count the writer writes.
  const auto zero = machine::readSessionForPlayback(whole.substr(0, endAt) + "end 0" + count + " " + digest + "\n");
  ASSERT_TRUE(std::holds_alternative<SessionRefusal>(zero));
  EXPECT_NE(std::get<SessionRefusal>(zero).message.find("line count and checksum"), std::string::npos);
  // Other blanks between its words: whole it reads, cut inside it is cut.
  const std::string spaced = whole.substr(0, endAt) + "end \t" + count + " \r\r " + digest;
  EXPECT_EQ(readBack(spaced + "\n").cutAtLine, 0);
  const int endLineNumber = static_cast<int>(machine::linesOf(whole.substr(0, endAt)).size()) + 1;
  for (const std::size_t keep : {std::size_t{4}, std::size_t{9}, spaced.size() - endAt - 3}) {
    SCOPED_TRACE(keep);
    EXPECT_EQ(readBack(spaced.substr(0, endAt + keep)).cutAtLine, endLineNumber);
  }
}

}  // namespace
}  // namespace attractor::testing
