// SPDX-License-Identifier: GPL-3.0-or-later
// How the program asks the system for the memory of large lists. A folder of 100,000 files
// takes tens of megabytes, and on some machines (virtual ones above all) the first write to each
// new page of memory costs more than the work done in it.
#pragma once

#include <cstddef>

namespace tandrel {

// Keeps blocks of up to 32 MiB in the heap instead of mapping each one on its own. A mapped
// block goes back to the system when it is freed, so the next listing would fault in the same
// amount of memory anew, page by page; a block in the heap is reused. Call once, at the start
// of the process, before any thread is made. An allocator without the setting goes on as before.
void KeepLargeBlocksInHeap();

// Gives the free memory of the heap back to the system, whole pages in the middle of it as well
// as at its end, in every thread's part of it. The large-block setting above keeps freed blocks
// in the heap; after a large piece of work ends, what it freed is not needed soon. Takes a
// moment for a large heap: call when the work is done, not in it.
void GiveBackFreeMemory();

// Asks for huge pages for the whole huge pages inside [data, data + bytes): one fault then makes
// a whole huge page ready instead of one fault for every small page. Call before the memory is
// first written; memory already written keeps its pages. Does nothing where the system has no
// such pages or the range holds none of them whole.
void AdviseHugePages(const void* data, std::size_t bytes);

}  // namespace tandrel
