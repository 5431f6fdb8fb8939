#pragma once

// The workers of the parallel passes: the transform engine's rows and column
// batches, and any other work of independent items (the restoration's and
// the spectral plug-in's passes). They keep the namespace of the engine they
// came with, so every caller names them as before.

#include <cstdint>
#include <functional>
#include <span>

namespace Fourier {

// Number of workers worth using for `work` independent items of which each
// worker should get at least `minimum`: 1 … the machine's cores.
int WorkersFor(int64_t work, int64_t minimum);

// Calls fn(begin, end) over `parts` consecutive slices of 0 … count − 1,
// each slice taken by whichever worker is free (ParallelPhases with one
// phase), and waits for all of them. An exception of a slice is raised again
// on the calling thread; slices not yet started by then are skipped.
void ParallelSlices(int count, int parts, const std::function<void(int, int)>& fn);

// Runs items one phase after another on up to `parts` workers at once, the
// last worker being the calling thread: phase p has counts[p] items, and an
// item of phase p starts only once every item of the phases before it has
// finished. Workers take the next item as soon as they are free, so a worker
// that starts late or is held up by other programs leaves its share to the
// others instead of making them wait. fn(phase, item, worker) is called once
// per item; `worker` (0 … parts − 1) tells which worker runs it, and no two
// items run on the same worker at once. Returns once every item is done
// with; an exception of an item is raised again on the calling thread, and
// the items not yet started by then are skipped.
// The other workers are helper threads made once, on first use, and parked
// between calls (never more than the cores less one). A call that finds them
// busy (a nested call, or a call from another thread meanwhile) runs all its
// items on the calling thread, as does one where threads cannot be made.
void ParallelPhases(std::span<const int> counts, int parts,
                    const std::function<void(int phase, int item, int worker)>& fn);

}  // namespace Fourier
