// SPDX-License-Identifier: GPL-3.0-or-later
// The rule that picks the way a folder's entry details are read, from what is known of the
// folder after its first entries; and the file system kinds whose reads wait.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/posix/listing/DetailsChoice.h"

namespace tandrel {
namespace {

// Positional arguments, in the order the table's rows use: whether the folder's kind waits, the
// first entry's time, the processors, io_uring. The two numbers convert into each other silently,
// so a swapped pair would still compile.
FolderFacts Facts(bool waits, double firstMicroseconds, unsigned processors, bool ring) {
  FolderFacts facts;
  facts.waitsPerRead = waits;
  facts.firstEntryMicroseconds = firstMicroseconds;
  facts.processors = processors;
  facts.ringAvailable = ring;
  return facts;
}

// One row of the table: the way asked for and the folder's facts go in, the way and worker count
// must come out. The text in what only labels a failure.
struct Case {
  const char* what;
  SearchDetails asked;
  FolderFacts facts;
  DetailsWay way;
  unsigned workers;
};

// On local folders the workers are the processors less one, at most seven: 2 give 1, 8 give 7, 64
// still give 7. With one processor Auto reads one at a time, while threads asked for by name keep
// one worker. A first read of exactly kWaitingReadMicroseconds already counts as waiting, and Auto
// then takes threads even where io_uring is available.
TEST(DetailsChoiceTest, WayForEachKindOfFolder) {
  const Case cases[] = {
      // The program's own choice.
      {"local disk, two processors", SearchDetails::Auto, Facts(false, 2, 2, true),
       DetailsWay::Threads, 1},
      {"local disk, cold cache", SearchDetails::Auto, Facts(false, 9, 2, true),
       DetailsWay::Threads, 1},
      {"local disk, eight processors", SearchDetails::Auto, Facts(false, 2, 8, true),
       DetailsWay::Threads, 7},
      {"local disk, a large machine", SearchDetails::Auto, Facts(false, 2, 64, true),
       DetailsWay::Threads, 7},
      {"local disk, one processor", SearchDetails::Auto, Facts(false, 2, 1, true),
       DetailsWay::OneAtATime, 0},
      {"network kind", SearchDetails::Auto, Facts(true, 2, 2, true), DetailsWay::Ring,
       kFarWorkers},
      {"network kind, no io_uring", SearchDetails::Auto, Facts(true, 2, 2, false),
       DetailsWay::Threads, kFarWorkers},
      {"network kind, one processor", SearchDetails::Auto, Facts(true, 2, 1, true),
       DetailsWay::Ring, kFarWorkers},
      {"slow first reads on a local kind (cold cache)", SearchDetails::Auto,
       Facts(false, kWaitingReadMicroseconds, 2, true), DetailsWay::Threads, kWaitingWorkers},
      {"fast first reads on a network kind", SearchDetails::Auto, Facts(true, 1, 8, true),
       DetailsWay::Ring, kFarWorkers},
      {"slow first reads, one processor, no io_uring", SearchDetails::Auto,
       Facts(false, 400, 1, false), DetailsWay::Threads, kWaitingWorkers},
      // A way asked for by name stays; only its workers follow the folder.
      {"one at a time asked for", SearchDetails::OneAtATime, Facts(true, 400, 8, true),
       DetailsWay::OneAtATime, 0},
      {"threads asked for", SearchDetails::Threads, Facts(false, 2, 2, true),
       DetailsWay::Threads, 1},
      {"threads asked for, one processor", SearchDetails::Threads, Facts(false, 2, 1, true),
       DetailsWay::Threads, 1},
      {"threads asked for, network", SearchDetails::Threads, Facts(true, 2, 2, true),
       DetailsWay::Threads, kFarWorkers},
      {"io_uring asked for", SearchDetails::Ring, Facts(false, 2, 4, true), DetailsWay::Ring,
       3},
      {"io_uring asked for, none here", SearchDetails::Ring, Facts(false, 2, 4, false),
       DetailsWay::Threads, 3},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT below, so that one failing row doesn't hide the rows after it.
    const DetailsPlan plan = ChooseDetailsWay(c.asked, c.facts);
    EXPECT_EQ(plan.way, c.way) << c.what;
    EXPECT_EQ(plan.workers, c.workers) << c.what;
  }
}

TEST(DetailsChoiceTest, LocalFoldersAreNotOfAKindThatWaits) {
  // A writable array, since mkdtemp puts the name it made over the X's in place; open and rmdir
  // then use that name.
  char folder[] = "/tmp/details-choice-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(WaitsPerRead(fd));
  ::close(fd);
  ::rmdir(folder);
  // One is the least the rule above is tried with; a zero would leave its "processors less one"
  // without meaning.
  EXPECT_GE(UsableProcessors(), 1u);
}

}  // namespace
}  // namespace tandrel
