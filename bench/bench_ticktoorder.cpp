// The smart-order engine's share of tick-to-order: a logged-in account's final
// order asked to send (doOrder_rw under its root lock) until the simulated
// trader library's ReqOrderInsert is entered, measured to the library's own
// entry stamp. The calling thread is the only one involved: the figure covers
// the request id, the in-flight tables, the insert record, the order log and
// the user log records and the early save of the root as far as they run on
// it. Beside it, the same account's send of the bare insert record
// (AccountBase::doOrder) without a tree: the ratio is what the tree adds.
//
// Medians and 99th percentiles are reported per benchmark ("median_us",
// "p99_us"), and those of the time until the call returned to the calling
// thread ("back_median_us", "back_p99_us"): what runs after the stamp on the
// calling thread delays the next tick's order as much as what runs before it.
// The orders rest far below the book, so the broker's book grows as
// a day's would. The transport and the broker behind the stamp are
// bench_simorders' figures; a report and a trade routed through the tree are
// bench_orderrouting's. The condition orders' tick-to-order starts earlier:
// at a pushed quote entering the quote service, which fires an armed price
// rule; beside it, what armed rules that do not fire cost every quote, and
// what the stop-loss triggers of 1,000 watchers cost every quote, with the
// heap allocations counted (there must be none). A waiting spread roll's
// starts at a quote of its second month in the same way, and a stop-loss's
// at a quote with a trade below its line. The order panels'
// share starts at their input: a click on the three-key panel's "买", and
// Numpad 1 entering the input translator for the keyboard panel.
//
// Release figures, 15 Dec 2026 (gcc 12 -O3; one run), on an 8-core machine
// shared with other builds (load average 15 rising to 21), to the stamp as
// median / p99 in µs, then back on the calling thread:
//   doOrder_rw 3.8 / 25.7 (back 67 / 907), the bare AccountBase::doOrder
//   2.2 / 16.5 (back 49 / 1080): the tree makes it 1.7×;
//   the account root's start 6.1 / 111; startOrder with its split 34.8 / 534;
//   the three-key "买" click 21.7 / 250 (back 83 / 2349), Numpad 1 on the
//   keyboard panel 44.4 / 526 (back 184 / 3441): the key's road makes it 2.0×;
//   a grid fill to the follow-up 8.0 / 623; a priority fill 57 / 237;
//   a quote to the condition order 35.4 / 209, to the spread roll 71 / 1271,
//   to the spread's legs 47.9 / 111 (the last leg 165 / 418);
//   a group of 20 to its last member 791 / 6052; a close fitted among 24
//   pending closes 117 / 240 (3 parts), the subset search alone 49 µs.
//   A quote through armed rules that do not fire: 166 ns for one, 115 ns a
//   rule at 1,000 and 208 ns a rule at 10,000; the stop-loss triggers of
//   1,000 watchers 19.9 ns each, the condition price rules 18.7 ns each, with
//   one heap allocation in 600,000 to 750,000 evaluations.
//   Routing while the store saves a 100-part tree: median 6.8 ms, p99 26 ms,
//   beside 3.4 / 13.7 ms without the save (2.0×). Reloading saved split
//   trees: 1,000 rows 10.0 ms (parse alone 7.1 ms), 10,000 rows 891 ms in a
//   single iteration after the benchmarks above (parse alone 108 ms); run on
//   its own at load average 6: 6.8 ms and 114 ms, the parse 6.9 and 68 ms.
//   A quote to the stop-loss's close: no figure in that run (its world
//   lacked what a watcher's tradability check reads); it now sets that up
//   itself, and runs alone and among the others.
// After the close fitting kept its own list of pending closes and the quote
// service its per-thread list of candidate triggers (same day, load average
// 3, each benchmark run on its own): a close fitted among 24 pending closes
// 3.3 / 4.8 (3 parts; was 117 / 240); armed rules that do not fire 84 ns for
// one, 66 ns a rule at 1,000 and 95 ns at 10,000, with no heap allocation per
// quote; a quote to the condition order 54.9 / 195 (back 181 / 1193).
// Where startOrder's time goes (perf of the same build, 15 Dec 2026, load
// average 15 to 21): of the calling thread's samples under startOrder, the
// account's send (shared with doOrder_rw, the socket write after the stamp
// included) is 50%; ahead of the stamp and absent from doOrder_rw: the
// allocations of the root and its final order 12% (two thirds of it page
// faults: each root is kept, so the heap grows into fresh pages), the root's
// order log record 11% (prices formatted through fmt, the record allocated),
// the automatic split's rule built and then cloned into the package 6%,
// initInfo's other steps 2%; the order timer's registration (10%) and the
// early save come after the stamp. A quote to the condition order spends 85%
// of its samples in the same startOrder (the trigger, the rule's record and
// its sound the rest): its aim waits on startOrder's. Figures of that run, to
// the stamp: doOrder_rw 9.4 / 48, the account root's start 21.3 / 189,
// startOrder with its split 47.9 / 153 (back 142 / 2180), a quote to the
// condition order 52.5 / 633 (back 144 / 1953). A quote to the stop-loss's
// close, run alone (load average 13.8): 32.4 / 3943 (back 135).
// After the automatic split joined the package without a copy and the log
// records' prices went through to_chars (16 Dec 2026, load average 8 to 13):
// doOrder_rw 7.2 / 11.7, the account root's start 13.9 / 43.2, startOrder
// with its split 32.8 / 104 (the run before the change, same load: 30.9 /
// 91), a quote to the condition order 31.9 / 127: within the noise of a
// loaded machine; perf no longer shows the split's copy.
// Same build after the connect and drag mends (15 Dec 2026, load average 5
// to 8; one run each, the grid fill three): doOrder_rw 7.3 / 16.2, the
// account root's start 15.7 / 42.0, startOrder with its split 30.2 / 96.6
// (back 89 / 1415), a quote to the condition order 30.4 / 128, a quote to
// the stop-loss's close 30.7 / 168; a grid fill to the follow-up 9.1 / 55.9,
// 6.9 / 23.5 and 7.6 / 28.5 (median of the three 7.6 µs: inside its 10 µs
// goal; an earlier stop measured 13.5 at load 5, before the close fitting's
// and the quote service's lists above).
// After the order paths held their user-log records until the request had
// left (Logs::Holding: the start's record, the firing's, the roll's trigger
// record formatted or filed after the send, in their order and with their
// times; the fired sounds and the roll's hand-over of its watch to the pool
// after the send too), 16 Dec 2026, load average 6 to 10 (other builds
// running). Before is the same sources without the change, run alternately
// with it; the seven benchmarks in one run, two runs each, median / p99 µs
// to the stamp, before → after:
//   doOrder_rw 4.9 / 13.5 and 7.6 / 15.1 → 8.1 / 18.3 and 5.4 / 13.2 (its
//   path did not change: the noise of the machine); the account root's start
//   12.6 / 34 and 11.5 / 35 → 13.2 / 44 and 12.6 / 37 (unchanged path);
//   startOrder with its split 29.6 / 92 and 23.9 / 76 → 21.8 / 66 and
//   19.0 / 62; a quote to the condition order 30.0 / 120 and 28.5 / 117 →
//   20.5 / 61 and 20.8 / 73; to the spread roll 41.9 / 145 and 33.9 / 1062 →
//   13.6 / 117 and 13.2 / 69; to the stop-loss's close 29.3 / 115 and
//   26.0 / 136 → 26.4 / 141 and 24.8 / 120; to the spread's first leg
//   25.7 / 182 and 21.8 / 148 → 22.7 / 109 and 25.1 / 145 (the last leg
//   92 / 275 and 84 / 348 → 87 / 1538 and 96 / 310).
//   Each run alone, before → after: startOrder 22.2 / 96 → 8.4 / 60; the
//   condition order 23.4 / 73 → 7.9 / 74; the roll 30.4 / 850 → 10.9 / 72;
//   the stop-loss's close 24.0 / 111 → 19.6 / 98; the spread's first leg
//   19.7 / 58 → 21.4 / 66 (last leg 84 / 1516 → 86 / 1217).
// None of the aims (startOrder 4 µs; the quote paths 5 µs, p99 50 µs) is met.
// What is left before the stamp on the calling thread (clock stamps along the
// path, startOrder alone at a quiet moment, 6.4 µs in all, seven heap
// allocations): initInfo 1.2 (the two settings read by name 0.3, the automatic
// split's rule made and joined 0.7), the root built 1.6, its record's maker
// queued 0.3, the root lock 0.1, the split node and the final order built 1.1,
// the final order's checks (root ended, account and code looked up) 0.45,
// AccountBase::order (request id, the requesting table and the session noted,
// under the same lock twice) 0.35, to impl_doOrder (the server looked up) 0.3,
// the insert record filled (trade code, broker and investor ids) 0.5, the
// library lock 0.1, into the library to its stamp 0.2. Run after the other
// benchmarks every step takes two to three times as long (20 µs in all); the
// likely cause: the simulated broker then holds thousands of resting orders,
// and its thread, matching each insert against all of them (perf: half the
// process's samples), is still busy beside the next iteration on a loaded
// machine. Before startOrder, a condition order spends 0.7-1.6 µs from the
// quote to the rule and 1-2 µs in the registry's onRuleTriggered; a stop-loss
// 2 µs firing (its record then still formatted under the watcher's lock, filed
// later) and 2 µs building the close's request (the available volume, the
// quote), its close then costing more to build (fitted among pending closes); a
// spread's legs 4 µs to build (the part, both legs, the formula's price) and
// 2.5 µs more to the first leg's send. The early save (saveSoon) and the order
// timer were already after the stamp and stay on the calling thread there.
// The stop-loss's firing record then formatted after the close too, from a
// copy of its lines: the stop-loss's close alone, before → after, 24.3 / 116
// and 23.7 / 83 → 18.5 / 62 and 19.2 / 89 (load average 10).
// 16 Dec 2026, after an account asked for its money once while a money query
// waits (every order report had queued another, pushing the older ones out
// with a warning each, under the lock the send takes) and with the harness
// polling between ticks instead of sleeping 5 ms in each wait (load average
// 1 to 8; the range of six runs of the seven to nine in one process, median
// / p99 µs to the stamp): doOrder_rw 0.7-1.1 / 42-107; the bare account send
// 0.26-0.52 / 1.5-85 (2.4-5.0 with the sleeping wait: what a sleep before
// the tick costs on this virtual machine); startOrder with its split
// 2.3-3.7 / 28-76 (aim 4: met in every run); a quote to the condition order
// 2.7-4.4 / 31-155 (aim 5 / 50: the median met in every run, the p99 in
// four of six); to the spread roll's close 4.8-9.8 / 119-193; to the
// stop-loss's close 4.3-7.4 / 93-141; to the spread's first leg 5.1-8.7 /
// 48-173 (last leg 26-56); a priority fill to its hedge 4.4-11.0 / 166-246
// in four runs (aim 10); a grid fill to its follow-up 1.3 / 63 in one. The
// same build with VX_BENCH_IDLE_WAIT=1, run just before the last polling
// run: doOrder_rw 4.3 / 14, the bare send 2.4 / 9.0, startOrder 12.3 / 168,
// the condition order 9.9 / 126, the roll 14.2 / 193, the stop-loss
// 22.9 / 328, the spread's first leg 23.3 / 244 (last leg 127), the
// priority fill 27.3 / 95, the grid fill 4.9 / 88. Not met while polling:
// the p99 aims (50 µs) of the quote paths but the condition order's in some
// runs, the medians of the roll, the stop-loss and the spread's first leg in
// some runs. Off-CPU samples of the calling thread (perf sched_switch) put
// its waits before the stamp on the account's request lock, and after it on
// the socket's lock and the order log's; a recursive lock that tried for a
// few microseconds before sleeping made no difference measured here.
// Then orders and cancels went into the library under a send lock of their
// own instead of the API lock (which the query worker holds while it sends
// and the answers while they are booked: off-CPU samples had the calling
// thread asleep on it before the stamp in about one tick of six). Same day,
// load average 1.5 to 6, polling; three runs before, alternating with three
// after, then three more after (median / p99 µs to the stamp; in brackets
// how many runs had p99 <= 50): doOrder_rw 0.8-1.1 / 51-154 (0 of 3) ->
// 0.7-1.1 / 4-42 (6 of 6); the bare send 0.3-0.4 / 22-63 -> 0.4-0.5 / 1-4;
// startOrder 2.8-3.5 / 40-187 -> 2.5-3.4 / 30-58 (aim 4: met); a quote to
// the condition order 3.4-3.8 / 33-67 (2 of 3) -> 3.1-5.0 / 13-46 (6 of 6:
// aims 5 / 50 met); the spread roll 4.7-8.1 / 121-184 (0) -> 4.6-8.2 /
// 29-73 (4 of 6); the stop-loss 7.0-17.2 / 185-257 (0) -> 5.8-9.0 / 42-82
// (1 of 6); the spread's first leg 5.6-8.8 / 131-214 (0) -> 5.6-11.3 /
// 43-210 (1 of 6; last leg 26-63); a priority fill to its hedge 7.1-20.5 /
// 235-1106 -> 5.3-12.2 / 106-189 (aim 10: met in four of six); a grid fill
// 1.3-1.8 / 29-200 -> 1.4-2.0 / 27-66. Sleeping between ticks
// (VX_BENCH_IDLE_WAIT=1, after): doOrder_rw 5.3 / 18, the bare send 3.1 /
// 9.0, startOrder 13.2 / 63, the condition order 9.9 / 65, the roll 13.4 /
// 95, the stop-loss 22.1 / 137, the spread's first leg 22.9 / 203, the
// priority fill 24.0 / 154, the grid fill 5.5 / 29. Still not met while
// polling: the roll's, the stop-loss's and the spread's first leg's 5 µs
// medians and most of their p99s, and the priority fill's 10 µs in some
// runs. What remains on those paths before the stamp is work, not waiting:
// the trigger, the close's or the legs' request built, the chain built.
// Then the allocation counter became per thread (all threads had shared
// one atomic, a contended cache line in every allocation of every path here,
// and the quote path's count took in other threads' allocations: 0.1-1.9 per
// quote reported before, none now). Six runs, polling, load average 2.4 to
// 6, median / p99 µs (in brackets the runs within the aims 5 / 50):
// doOrder_rw 0.7-1.0 / 7-57; the bare send 0.33-0.47 / 1-3; startOrder
// 2.0-2.9 / 39-66 (aim 4: 6 of 6); a quote to the condition order
// 2.7-3.9 / 22-32 (6 and 6 of 6); the spread roll 3.9-10.0 / 28-66 (3 and 4
// of 6); the stop-loss 3.8-14.1 / 22-109 (2 and 2 of 6); the spread's first
// leg 5.2-11.1 / 23-120 (0 and 3 of 6; last leg 17-55); a priority fill to
// its hedge 5.7-13.6 / 105-391 (aim 10: 4 of 6); a grid fill 1.1-1.6 /
// 29-55. Armed rules that do not fire: 51-86 ns a rule at 1,000 (214-354 at
// 10,000), no allocation per quote; the stop-loss triggers of 1,000 watchers
// 8-16 ns each, the condition price rules 11-19 ns, no allocation. Sleeping
// between ticks (one run): startOrder 13.1 / 105, the condition order
// 10.5 / 92, the roll 13.6 / 44, the stop-loss 19.6 / 121, the spread's
// first leg 20.8 / 188, the priority fill 27.5 / 112.
// 16 Dec 2026, another machine of the same kind, slower (at load average 1-2
// the benchmarks of the last paragraph measured 1.5-2 times their figures of
// the day before at the same load; load average 3.6 to 5.8, right after a
// build, doubled them again: every median below moves with the machine's
// state). Perf of the spread's first leg there: of the calling thread's
// samples before the stamp, 55% in malloc, of which page faults 31% of all
// (the part, the legs and the final orders each taking fresh heap pages: the
// trees are kept, so the heap grows into pages never touched, and a fault on
// this virtual machine costs several microseconds) and the allocator's own
// bin sorting 17%; the formula's first copy and parse (once per order, under
// call_once, whose wake-up is a system call) 18% of the rest. Then the threads
// that build orders (the UI thread at start, the quote callbacks, the trade
// callbacks, and here the benchmarks' thread) touched a reserve of their heap
// once, kept mapped (HeapReserve), and the spread parsed its formula when its
// trigger is registered: the samples before the stamp fell from 971 to 422.
// Same machine, load average 1.0 to 1.3, the six paths in one process, four
// runs before and four after, then the whole program twice after (median /
// p99 µs to the stamp):
//   startOrder 1.6-2.6 / 32-36 -> 2.4-3.2 / 9-27 (aim 4: met in all);
//   the condition order 3.3-3.6 / 33-37 -> 3.1-4.1 / 10-26 (met in all);
//   the spread roll 3.5-3.9 / 32-41 -> 3.7-4.4 / 19-26 (met in all);
//   the stop-loss 4.5-5.1 / 26-39 -> 3.1-6.1 / 18-28 (median met in four of
//   six, p99 in all); the spread's first leg 8.1-11.0 / 41-57 -> 4.6-7.4 /
//   19-38 (median met in two of six, p99 in all; last leg 37-40 -> 19-38);
//   a priority fill to its hedge 5.7-6.1 / 38-61 -> 3.7-5.9 / 32-48, once
//   17.2 (aim 10: met in five of six). The medians fall into two groups from
//   run to run (the spread's 4.6-5.3 or 6.3-7.4) with nothing else changed.
// The reserves were then cut to 16 MiB for the UI thread and 4 MiB for a
// callback thread (32 MiB took 140 ms to touch at load 10, 8 MiB 40-90 ms,
// on the program's start and each connection's first callback), done after
// the login request is sent, and not at all under the address sanitizer (its
// allocator does not use the reserve; the wait made tests with short
// timeouts fail). With 16 MiB on this thread, which keeps the trees of all
// the benchmarks before it, the spread's first leg measured 8.8-12.9 in five
// of six runs: the reserve was used up before it. This thread now reserves
// 64 MiB. Six runs of the six paths and two of the whole program, load
// average 1.8-2.5 (median / p99 µs; in brackets the runs within the aim):
// startOrder 2.4-3.8 / 8-23 (8 of 8); the condition order 3.3-5.7 / 11-21
// (6 of 8, p99 8 of 8); the spread roll 3.8-6.2 / 13-36 (6 of 8, p99 8 of
// 8); the stop-loss 3.9-7.7 / 18-37 (4 of 8, p99 8 of 8); the spread's first
// leg 4.6-8.4 / 21-39 (2 of 8, p99 8 of 8; last leg 27-42); a priority fill
// 3.9-7.3 / 34-75 (aim 10: 8 of 8). Again two groups: in four of the six
// path runs every path measured about 1.5 times its figure in the others.
// Same build, same machine, later the same day at load average about 1: four
// runs of the six paths: startOrder 2.6-4.1 / 11-18, the condition order
// 3.6-6.5 / 6-39, the spread roll 4.1-6.6 / 23-27, the stop-loss 4.8-7.2 /
// 19-32, the spread's first leg 5.0-8.1 / 29-43 (last leg 28-45), a priority
// fill 3.6-7.3 / 25-54; alone, three runs each, the stop-loss 4.5-6.1 / 11-21
// and the spread's first leg 4.8-6.8 / 24-35. The stop-loss alone with the
// whole process held on one processor (taskset; every thread then shares it,
// which the path, all on the calling thread, does not mind): median 3.0 to
// 10.6 by processor and moment (processor 4: 10.6, then 7.3; 7: 3.1, then
// 5.1; 1: 3.0; 2: 6.9). This virtual machine's processors run at speeds that
// differ threefold and change over time: the likely source of the two groups,
// and of most of the spread of every median above. strace of the spread's
// and the stop-loss's timed sections: no system call between the quote and
// the stamp in 93% of the iterations, the rest a contended lock.
// Clock stamps along the spread's way to its first leg (this machine, later
// the same day, 5.4 µs in all): the quote into the service 0.3-0.5, the
// spread's quote (its legs looked up, the formula evaluated) 0.8, the part
// and both legs built 1.4, the legs priced 0.6, then in the account's send
// the requesting table 0.4-0.5 (its binary search read the final orders
// waiting there, each a cache miss), the server link looked up for the
// record's broker id 0.35, the record filled 0.2 (the server link again).
// No step stands out. The stop-loss alone with the whole process held on one
// processor, each in turn: median 2.6-3.0 on seven of the eight, 4.7 on one;
// on two processors 2.2-3.3, on four 3.8, on all eight 4.2: the steps cost
// more the more cores the process's threads spread over (their shared data
// then moves between caches). Then the requesting table kept each request
// id beside its final order and an order's entry and session went in under
// one hold of its lock; the insert record took the broker id and kind kept
// with the library instance; a spread part read its legs under one hold of
// the leg lock and copied its legs once per send; a quote look-up resolved
// the instrument's record once. Sixteen runs of the six paths before and
// after, alternating, load average about 3 (median of the runs' medians,
// their range, the runs within the aim; p99 range):
//   startOrder 2.5 (1.5-3.9, 16 of 16) -> 2.0 (1.4-3.3, 16); p99 5-28 -> 6-20;
//   the condition order 3.4 (2.6-5.3, 12) -> 3.1 (2.4-4.7, 16); 6-25 -> 6-23;
//   the spread roll 3.9 (3.3-6.3, 11) -> 3.6 (3.3-5.2, 12); 9-34 -> 12-34;
//   the stop-loss 4.7 (3.1-6.8, 9) -> 4.1 (3.5-6.4, 11); 10-35 -> 13-33;
//   the spread's first leg 5.0 (3.8-7.5, 8) -> 4.2 (3.9-6.6, 13); 16-39 ->
//   12-31; a priority fill 3.9 (2.4-6.9, 16 of 16 within 10) -> 3.5
//   (3.1-6.0, 16); 20-52 -> 28-57.
// The time of each lock taken before the stamp on the stop-loss's way (an
// interposer in a build not kept): about 22 locks, most 30-50 ns; the
// positions' lock (twice), the requesting table's and the send lock 170-300
// ns each, the last although no other thread takes it: lines not touched
// since the previous tick are gone from this core's caches, shared or not.
// The quote paths now build their quote before the clock, as the condition
// order's path does (the decoder makes it; the measure starts where it enters
// the quote service), and a held record looks its zone's offset up when it
// is made, after the send. Sixteen runs before and after, alternating, load
// average 3 to 5: the stop-loss 3.9 (2.7-6.9, 12 of 16) -> 3.8 (2.7-5.7, 12),
// the spread's first leg 4.3 (3.3-7.8, 11) -> 4.1 (3.2-6.1, 11), the roll 3.5
// (14) -> 3.4 (15), the condition order 3.3 (15) -> 3.1 (13): within the
// spread of the runs, which follows the machine's moment: the spread's first
// leg, median of the runs' medians (range), measured 6.3 (4.1-7.0) before and
// 5.7 (3.2-6.6) after in ten runs each at load average 1.3, and 4.3 (4.2-6.5)
// and 4.1 (4.0-4.3) in eight each three minutes later.
// Then the account's send asked for its first lines ahead (the requesting
// table's lock and entries, the send lock): the stop-loss's close, each
// account root's start and each spread leg ask as soon as they hold the
// account, a microsecond or two before the send. The lock times above then
// measured 40 ns for both. Two sets of sixteen runs before and after,
// alternating, load average 0.6 to 1.8 (median of the runs' medians, range,
// runs within the aim): startOrder 2.7 (1.3-3.3) -> 2.0 (1.3-2.9) and 2.1 ->
// 2.0; the condition order 3.7 (16 of 16) -> 2.9 (16) and 3.0 (15) -> 2.8
// (16); the roll 3.8 (16) -> 3.1 (16) and 3.5 (13) -> 3.2 (15); the
// stop-loss 4.7 (2.7-5.7, 8) -> 3.9 (2.6-5.6, 10) and 3.9 (2.6-6.2, 11) ->
// 3.7 (2.6-6.1, 15); the spread's first leg 4.7 (3.1-6.5, 8) -> 4.1 (3.2-6.3,
// 9) and 4.2 (3.2-6.7, 10) -> 4.1 (3.2-6.6, 10); a priority fill 5.1 -> 3.5
// and 3.8 -> 3.5 (16 of 16 within 10 in each); every p99 of the quote paths
// within 50 (7-44).
// The same build, four sets of sixteen runs three minutes apart, the first
// right after two builds (load average 3.3 to 7.3), the others on a quiet
// machine (0.5 to 1.8): the stop-loss 5.4 (3.6-6.3, 5 of 16 within 5), then
// 3.6 (3.0-5.8, 15), 3.6 (2.6-4.4, 16) and 3.6 (3.4-5.4, 15); the spread's
// first leg 6.0 (3.7-6.6, 4), then 4.0 (3.1-6.4, 13), 3.9 (3.2-4.3, 16) and
// 3.9 (3.6-6.0, 14), its last leg 17-41; the roll 10, then 16, 16 and 16 of
// 16; the condition order and startOrder 16 of 16 in every set; a priority
// fill 3.5-6.1, 16 of 16 within 10 in every set. Every p99 of the quote paths
// 6-38. Alone, eight runs each on the quiet machine: the stop-loss 2.4-3.9,
// the spread's first leg 3.8-4.3 (p99 12-27).
// With the write-ahead journal (17 Dec 2026): the world now has the account's
// store attached, as the program has (VX_BENCH_NO_STORE=1 runs without), so
// each send first writes its tree to the store's journal (the tree's JSON,
// one write(2)), and the early save after the send runs on the store's timer.
// Only a sanitized build (clang -O0, ASan) could be run, on a machine at load
// average 37 to 47, the journal switched off and on alternately by a local
// change, two runs each, median / p99 µs to the stamp: doOrder_rw 134-168 /
// 3600-4200 without the journal, 845-884 / 7000-10200 with it; startOrder
// with its split 405-508 / 5600-8800 -> 1260-1515 / 9900-18200; the spread's
// first leg 717-894 / 5300-14800 -> 1760-2000 / 11100-18100. The record's
// CPU work is small (perf: the tree's JSON about 2.6% of the run's samples,
// the write 0.3%); under strace the write(2) itself took 0.36 ms median on
// that machine's virtual disk, so most of the added time is the file system's
// wait, which a Release run on a quiet machine must still measure. The aims
// were not checked with the journal on. Those figures come from a variant in
// which the early save after the send was left to the periodic save and
// did not fold the journal; the committed build (the early save folds it
// after each send, the sync thread syncs every 500 ms) was not measured
// again: a first run of it with the 20 ms sync, against a world without a
// store, gave doOrder_rw 963 / 14400 against 103 / 1360.
// Release (clang 14 -O2, no sanitizers), 17 Dec 2026, the committed journal
// (a write(2) of the tree before each send, the early save folding the
// journal after it), on the 8-core machine at load average 26 to 65 (other
// helpers' builds and tests): three runs of the whole program but the 10,000
// armed rules (see below), median / p99 µs to the stamp:
//   the spread's first leg 29.6 / 272, 23.4 / 224, 30.0 / 453 (last leg
//   200, 204, 149); a close fitted among 24 pending closes 76 / 249,
//   74 / 153, 150 / 357 (3 parts); armed rules that do not fire 224, 164 and
//   81 ns a rule at 1,000; doOrder_rw 10.5, 11.1, 12.6 beside the bare
//   AccountBase::doOrder 0.21, 0.34, 0.30.
// None of the three aims (5 µs, 50 µs, 100 ns) is met in these runs. What the
// journal costs, the same binary with and without the store
// (VX_BENCH_NO_STORE=1), alternating, two runs each: doOrder_rw 8.0 and 8.0
// with, 0.47 and 0.83 without; the spread's first leg 18.3 and 27.1 with,
// 4.5 and 7.4 without. perf of doOrder_rw with the store: of the write-ahead
// on the sending thread, most is the kernel's write path (ext4's buffered
// write into a journal file that the early save's fold has just replaced
// with a fresh one, so each record allocates its file's first blocks), the
// tree's JSON about a third. The record must be written before the send
// (that is what makes the tree outlive a kill), so it stays on the path;
// the room is in the write itself (a journal file kept and reused across
// folds instead of a new one after each send; not tried).
// The close fitting alone, with the store: 4.2 / 20.8 (without: 3.0 / 13.9);
// in the whole program 74-150, likely from the pending closes the
// benchmarks before it leave (not traced in this run).
// Armed rules alone at 1,000: 141 ns with the store, 265 without, in wall
// time at that load (76 and 60 ns of CPU): the rule walk has no store in it;
// the wall figure follows the machine's load.
// The 10,000 armed rules no longer finish in a run: each rule armed is a
// condition order added, and each add is a synced SQLite commit of the store
// (LocalData::saveNow, fdatasync), 10,000 of them before the first quote;
// at this load the run stood there for over 20 minutes. A quote to the
// condition order (its firing writes the fired order the same way before it
// sends) measured 25-28 ms median for the same reason.
// Then the journal's files were laid out before use (header and 1 MiB of
// written zeros) and recycled by the folds, each record written in place with
// one pwrite into blocks that exist (no file made, opened or grown on the
// sending thread), the record built in a kept buffer with the tree's JSON
// appended in place; a condition order's add and fire write one journal
// record instead of a synced SQLite commit on the caller's thread; and the
// close fitting's walk of the account's resting closes compares codes in
// place. Release (clang 14 -O2), 17 Dec 2026, the 8-core machine at load
// average 24 to 29 (other helpers' builds and tests). Before: one run of the
// whole program but the 10,000 armed rules; after: three runs of the whole
// program (32-35 s each, the 10,000 rules included). Median / p99 µs to the
// stamp:
//   the spread's first leg 29.9 / 205 -> 19.5 / 120, 24.2 / 257, 17.8 / 112
//   (last leg 241 -> 191, 214, 178); a close fitted among 24 pending closes
//   141.6 / 302 -> 23.5 / 63, 54.1 / 462, 28.2 / 67 (3 parts); a quote to
//   the condition order 20,510 / 87,787 -> 18.9 / 83, 16.1 / 65, 16.7 / 143;
//   doOrder_rw 8.8 / 80 -> 11.2 / 103, 6.9 / 57, 8.9 / 126 (the bare send
//   0.21-0.41); armed rules that do not fire 190 -> 137, 110, 110 ns a rule
//   at 1,000, and 477, 845, 579 ns at 10,000 (not run before).
//   Arming a rule (its add with the early write), "arm_us_per_rule": 25, 35
//   and 31 µs at 1,000, 66, 40 and 56 µs at 10,000 (10,000 rules armed in
//   0.4-0.7 s); before about 20 ms a rule (the 1,000-rule benchmark alone ran
//   82 s against 3.4 s for one rule; 10,000 did not finish in 20 minutes).
// What the journal still costs, the same binary with and without the store
// (VX_BENCH_NO_STORE=1), alternating, two runs each at load average 27:
// doOrder_rw 6.4 and 6.0 with, 0.83 and 0.47 without; the spread's first
// leg 13.2 and 12.8 with, 6.7 and 4.1 without. That is the tree's JSON and
// the pwrite system call (ext4's buffered write path in perf), both
// required before the send.
// Aims at this load: the spread's first leg (5 µs) not met with the journal
// (without it 4.1 and 6.7: the load alone misses it in some runs); the
// close fitting (50 µs) met in two of three
// runs; the armed rules (100 ns) not met (the walk has no store in it; 51-86
// ns at 1,000 on the quiet machine above).
// Then the records went into the file's shared mapping instead of by
// pwrite. perf (dwarf call graphs) of the spread benchmark alone, Release
// (gcc 12 -O3), 17 Dec 2026, load average about 30: WriteAheadJournal::append
// held 125 of the 288 samples under the quote's delivery, 77 of them page
// faults: a clean page of a shared file mapping is mapped read-only and the
// first store into it faults into ext4's page_mkwrite, and each fold maps a
// fresh file, so nearly every record faulted (a standalone probe: 16-31 µs
// a 2 KB record copied into a freshly mapped ext4 file, 0.1-0.24 µs with
// its pages written first, pwrite 3.6-7.9 µs). The journal now writes the
// pages ahead of the next record off the sending path (at each mapping and
// on every round of its sync thread): append then held 3 of 392 samples,
// none in faults. The order paths run alternately, three runs of each
// build, load average 23 to 33, median / p99 µs: the spread's first leg
// 20.3 / 460, 24.4 / 660, 17.7 / 673 before; 29.8 / 371, 17.7 / 434,
// 11.5 / 303 after (last leg 158-301 -> 57-288); doOrder_rw 6.9 / 392,
// 4.7 / 386, 5.6 / 468 -> 6.6 / 55, 6.3 / 51, 4.2 / 29 (its p99 is where
// the faults showed); a close fitted among 24 pending closes 43.9, 10.0,
// 10.2 -> 47.9, 55.5, 9.8; armed rules at 1,000 11.9-21.0 -> 21.1-26.9 ns
// a rule (the walk has no journal in it: the load's noise). What now leads the first leg's samples before its stamp is the
// tree's JSON, made for every send (ArbSmartOrder::save_rr into a DOM, then
// written out), about half of them; then the trigger and the legs' building
// and the account's send up to the library. The 5 µs aim is not met at this
// load (the spread alone, under perf: 15.7 before, 21.4 after).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Halvane/Configure/TradeServerInfo/TradeServers.h"
#include "Halvane/Logs/LogTypes.h"
#include "Trade/VXTrade/Account/AccGroup.h"
#include "Trade/VXTrade/Account/Account.h"
#include "Halvane/LocalData/LocalData.h"
#include "Include/VXFunctions.h"
#include "Trade/VXTrade/Account/AccountMgr.h"
#include "Trade/VXTrade/Account/SelAccGroupBase.h"
#include "Trade/VXTrade/Order/AccSmartOrder.h"
#include "Trade/VXTrade/Order/ArbSmartOrder.h"
#include "Trade/VXTrade/Order/CloseSmartOrders.h"
#include "Trade/VXTrade/Order/FinalOrderBase.h"
#include "Trade/VXTrade/Order/InsertOrderInfo.h"
#include "Trade/VXTrade/Order/OneChildSmartOrder.h"
#include "Trade/VXTrade/Order/SmartOrderFactory.h"
#include "Trade/VXTrade/Order/SmartOrdersBase.h"
#include "Trade/VXTrade/Order/TradeOrders.h"
#include "Trade/VXTrade/Order/TransMonthAccSmartOrder.h"
#include "Trade/VXTrade/Position/ArbPositions.h"
#include "Trade/VXTrade/Position/LocalPosInfo.h"
#include "Trade/VXTrade/Position/OrderInfo.h"
#include "Trade/VXTrade/Position/TradedInfo.h"
#include "Trade/VXTrade/Strategy/GridStrategyOrder.h"
#include "Trade/VXTrade/Strategy/GridStrategyRule.h"
#include "Trade/VXTrade/Strategy/OrderRuleSplit.h"
#include "Trade/VXTrade/Strategy/ConditionRules.h"
#include "Trade/VXTrade/Strategy/OrderRule.h"
#include "Trade/VXTrade/Strategy/TransMonthRule.h"
#include "Trade/VXTrade/TradeAlgorithm.h"
#include "Trade/VXTrade/Strategy/AccStopProfitLosses.h"
#include "Trade/VXTrade/Strategy/StopProfitLoss.h"
#include "Trade/VXTrade/Strategy/StopProfitLossTrigger.h"
#include "Trade/VXTrade/TradeAppBase.h"
#include "Trade/VXTrade/TradeCodes/CTPCodesSocket.h"
#include "VXConfig/Paths.h"
#include "VXQuotation/ArbCodeInfo.h"
#include "VXQuotation/ArbFormula.h"
#include "VXQuotation/CodeInfos.h"
#include "VXQuotation/QuoteTriggers.h"
#include "VXQuotation/VXQuotation.h"
#include "VXUtility/Json/Json.h"
#include "VXUtility/OS/HeapReserve.h"
#include "bench/support/ScratchDir.h"
#include "Halvane/Configure/Configs.h"
#include "Halvane/Controls/Themes.h"
#include "Platform/UI/HeadlessPlatform.h"
#include "TradeUI/DlgTrade/DlgTradeKeyboard.h"
#include "TradeUI/DlgTrade/DlgTradeThree.h"
#include "TradeUI/DlgTrade/TradeKeyboardTipWnd.h"
#include "VXCtrl/VXApp.h"
#include "tests/Trade/VXTrade/Account/TradableCodes.h"
#include "tests/Trade/VXTrade/e2e/TreeFinals.h"

// Every heap allocation, counted per thread so that a benchmark can show how
// many its loop made (a counter shared by all threads would be one more
// contended cache line in every allocation of the paths measured). The
// library's operator delete frees what malloc gave, so only new is replaced
// (kept out of line: inlined, the compiler would pair the malloc with the
// library's delete and warn).
namespace {
thread_local uint64_t g_allocations = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    std::abort();
}
#include "tools/sim/ctp_trader/SimTradeFront.h"

namespace {

using Clock = std::chrono::steady_clock;

class InlineTradeApp : public TradeAppBase {
protected:
    void queueUiTask(UiTask task) override { task(); }
    void addSettlementAccount(const std::shared_ptr<AccountBase>&, bool) override {}
    void confirmConvertToConditionRule(const std::shared_ptr<RootSmartOrderBase>&) override {}
    void addTradingNotice(const std::shared_ptr<AccountBase>&, const std::shared_ptr<const std::wstring>&) override {}
};

// Between ticks the harness polls, as a latency-tuned quote thread polls its
// socket: a thread that slept meets the next tick with cold caches and, on a
// virtual machine, a core the host may have given away, which multiplies
// every step of the path. VX_BENCH_IDLE_WAIT=1 sleeps instead, to measure
// that case (both figures are in the header).
bool idleWaits() {
    static const bool idle = [] {
        const char* v = std::getenv("VX_BENCH_IDLE_WAIT");
        return v && std::string(v) == "1";
    }();
    return idle;
}

template <class Pred>
bool waitFor(Pred pred, std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto until = Clock::now() + bound;
    const auto pollUntil = Clock::now() + std::chrono::milliseconds(idleWaits() ? 0 : 20);
    while (!pred()) {
        if (Clock::now() > until) return false;
        if (Clock::now() < pollUntil) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A front with one funded investor and a ready account logged in on it.
struct World {
    simctp::SimTradeFront front;
    InlineTradeApp app;
    std::unique_ptr<LocalData> store;
    std::shared_ptr<Account> account;
    CodeKey code;

    bool open() {
        const std::string data = vxbench::scratchDir("ticktoorder");
        setenv("LOCALAPPDATA", data.c_str(), 1);
        PathConfig::getInstance().chooseDataRoot();
        PathConfig::getInstance().setDataRoot();
        if (!front.start()) return false;
        front.setTradingDay("20240612");
        simctp::SimAccount investor;
        investor.brokerId = "9999";
        investor.investorId = "u1";
        investor.password = "secret";
        investor.money.preBalance = 1e12;
        // Yesterday's long m2409, which the spread rolls close a lot at a time.
        simctp::SimDetail detail;
        detail.instrument = "m2409";
        detail.exchange = "DCE";
        detail.openDate = "20240611";
        detail.tradeId = "      12";
        detail.volume = 100000;
        detail.openPrice = detail.lastSettlement = 3000;
        investor.details.push_back(detail);
        simctp::SimPosition held;
        held.instrument = "m2409";
        held.exchange = "DCE";
        held.yesterday = 100000;
        held.openCost = 3000.0 * 10 * 100000;
        held.preSettlement = 3000;
        investor.positions.push_back(held);
        // Yesterday's long SR409, which the stop-losses close a lot at a
        // time: apart from the rolls' resting closes of m2409, which a close
        // of that position would be fitted among.
        detail.instrument = held.instrument = "SR409";
        detail.exchange = held.exchange = "CZCE";
        detail.tradeId = "      13";
        detail.openPrice = detail.lastSettlement = held.preSettlement = 6000;
        held.openCost = 6000.0 * 10 * 100000;
        investor.details.push_back(detail);
        investor.positions.push_back(held);
        front.broker().addAccount(investor);
        front.broker().setBook("rb2410", {{3499, 50}}, {{3500, 50}}, 3800, 3200);
        namespace fs = std::filesystem;
        const std::string dll =
            fs::relative(fs::path(SIMCTPTRADER_677), fs::path(PathConfig::getInstance().dirExeA())).string();
        const std::string json = R"({"Name":"模拟","BrokerName":"模拟期货","BrokerID":"9999",)"
                                 R"("AuthCode":"0000000000000000","AppID":"client_halvane_1.0","ProductInfo":"halvane",)"
                                 R"("isAsset":false,"Dll":")" +
                                 dll + R"(","IPs":[")" + front.address() + R"("]})";
        JDoc doc(json.data(), json.size());
        TradeServers::getInstance().setServers({std::make_shared<TradeServerInfo>(JObj(doc.root()))});
        std::filesystem::create_directories(data + "/codes");
        TradeCodesReceiver::getInstance().setDataFolder(data + "/codes");
        TradeAppBase::set(&app);
        // The account's store as in the program: every send writes its tree
        // to the store's journal before the library has it (and the early
        // save follows on a timer thread). VX_BENCH_NO_STORE=1 runs without.
        if (const char* none = std::getenv("VX_BENCH_NO_STORE"); !none || std::string(none) != "1") {
            std::filesystem::create_directories(data + "/acc");
            store = std::make_unique<LocalData>(to_wideFromUtf8(data + "/acc"));
            AccountMgr::getInstance().attachStore(store.get());
        }
        account = std::make_shared<Account>(2, "u1", "secret", "", "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(account, nullptr);
        account->login();
        code = CodeInfos::getInstance().getOrNewTradeCodeKey("rb2410");
        if (!waitFor([&] { return account->isLogined() && code.getCodeInfo() != nullptr; })) return false;
        if (!waitFor([&] { return account->waitingCount() == 0 && !account->getCurrentRequest(0); })) return false;
        if (!waitFor([&] { return account->positionSuit().isGenerated(); })) return false;
        return true;
    }
    // Before the statics the account's library thread still uses go away.
    void close() {
        if (!account) return;
        account->stop();
        AccountMgr::getInstance().attachStore(nullptr);
        AccountMgr::getInstance().clear();
        TradeAppBase::set(nullptr);
        account.reset();
        store.reset();
    }
    // What a watcher's tradability check needs of `instrument` of `product`
    // on `exchange`, as the quote server's markets and the front's status
    // push give it in the program: a session group, a quote market and the
    // product in trading. Without them no watcher is made.
    bool makeTradable(const char* instrument, const char* exchange, const char* product) {
        const CodeKey key = CodeInfos::getInstance().getOrNewTradeCodeKey(instrument);
        if (!checkTradeCode(key).first) return true;
        if (!marketSet) {
            tradable.setUpMarket();
            marketSet = true;
        }
        tradable.addQuoteSide(key);
        front.pushInstrumentStatus(exchange, product, '2');
        return waitFor([&] { return checkTradeCode(key).first == nullptr; });
    }
    vxtest::TradableCodes tradable;
    bool marketSet = false;
    // A buy far below the book: it rests, nothing trades.
    InsertOrderInfoEx request() const {
        InsertOrderInfoEx r;
        r.code = code;
        r.target = SelAccGroup(account);
        r.direction = '0';
        r.offsetFlag = '0';
        r.price = 3300;
        r.volume = 1;
        r.priceType = PriceType::Limit;
        return r;
    }
    // The stamp of the next ReqOrderInsert after `count` requests were received.
    std::optional<Clock::time_point> insertStampAfter(size_t count) {
        // Queries the account asks for meanwhile may come first.
        std::optional<Clock::time_point> stamp;
        waitFor([&] {
            for (; count < front.receivedCount(); ++count) {
                const auto r = front.receivedAt(count);
                if (r.name == "ReqOrderInsert") {
                    stamp = r.entered;
                    return true;
                }
            }
            return false;
        });
        return stamp;
    }
};

World* g_world = nullptr;
bool g_opened = false;

World* world() {
    if (!g_world) {
        // As the program's threads that build orders reserve their heap at
        // their start. This thread plays all of them and keeps some ten
        // thousand order trees in one process, more than a day of trading
        // keeps on one thread: it reserves what they take, so each path is
        // measured as on a day within the program's reserve.
        heap_reserve::reserveThreadHeap(size_t{64} << 20);
        g_world = new World;
        g_opened = g_world->open();
    }
    return g_opened ? g_world : nullptr;
}

struct Figures {
    std::vector<double> toStamp;  // asked to the front's stamp
    std::vector<double> back;     // asked to the call's return
};

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Stops the clock and files the times from `asked` to the front's stamp of the
// first insert after `before` and to `returned`; false, the benchmark
// skipped, when none came.
bool recordToStamp(benchmark::State& state, World& w, size_t before, Clock::time_point asked,
                   Clock::time_point returned, Figures& figures) {
    state.PauseTiming();
    const auto stamp = w.insertStampAfter(before);
    if (!stamp) {
        state.SkipWithError("the insert did not reach the front");
        return false;
    }
    figures.toStamp.push_back(micros(*stamp - asked));
    figures.back.push_back(micros(returned - asked));
    state.ResumeTiming();
    return true;
}

void addPercentiles(benchmark::State& state, const char* prefix, std::vector<double>& values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    state.counters[std::string(prefix) + "median_us"] = values[values.size() / 2];
    state.counters[std::string(prefix) + "p99_us"] = values[std::min(values.size() - 1, values.size() * 99 / 100)];
}

void report(benchmark::State& state, Figures& figures) {
    addPercentiles(state, "", figures.toStamp);
    addPercentiles(state, "back_", figures.back);
}

// The engine's path: the final order of a built tree asked to send.
void BM_DoOrderToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    Figures figures;
    std::vector<std::shared_ptr<AccSmartOrder>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_shared<AccSmartOrder>(w->request(), kLogUserThreeKeyOrder);
        {
            std::unique_lock lock(root->rootLock());
            root->genOrder_rw();
        }
        auto final = std::static_pointer_cast<FinalOrderBase>(root->getChild());
        roots.push_back(root);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        {
            std::unique_lock lock(root->rootLock());
            final->doOrder_rw(kLogUserThreeKeyOrder);
        }
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
}
BENCHMARK(BM_DoOrderToStampedInsert)->Iterations(2000)->UseRealTime();

// The account's bare send of the same insert record, without a tree.
void BM_AccountDoOrderToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    Figures figures;
    const InsertOrderInfo info = w->request();
    int32_t requestId = 1 << 28;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        w->account->doOrder(kLogUserThreeKeyOrder, 0, 0, w->code, info, ++requestId);
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
}
BENCHMARK(BM_AccountDoOrderToStampedInsert)->Iterations(2000)->UseRealTime();

// Order entry's share: an account root built from a request carrying a stop
// rule and a chase rule, and started (the rule walk, the stop parameters, the
// final order) until its insert is stamped.
void BM_AccountRootStartToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    InsertOrderInfoEx request = w->request();
    request.rules.setRules({std::make_shared<OrderRuleSPL>(L"止", 20, PriceType::Counter, 20, PriceType::Counter, 0),
                            std::make_shared<OrderRulePursue>(L"追", 1, 3, 500, PriceType::Counter, 0)});
    Figures figures;
    std::vector<std::shared_ptr<AccSmartOrder>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        auto root = std::make_shared<AccSmartOrder>(request, kLogUserThreeKeyOrder);
        static_cast<RootSmartOrderBase&>(*root).start({});
        const Clock::time_point returned = Clock::now();
        state.PauseTiming();
        roots.push_back(root);
        state.ResumeTiming();
        if (!recordToStamp(state, *w, before, asked, returned, figures)) break;
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
}
BENCHMARK(BM_AccountRootStartToStampedInsert)->Iterations(2000)->UseRealTime();

// The three-key panel's share: a click on "买" with "t7" off (no box) and a
// typed limit price far below the book, through the order gate and the
// engine's start, until the insert is stamped. Beside the account root's
// start above, the ratio is what the form and the gate add.
class BenchUiApp : public VXAppBase {};

// The headless UI an order panel's benchmark runs in: the platform, the
// application, the built-in theme and a "Global.json" of the given text,
// for as long as it lives.
class PanelBenchUi {
public:
    PanelBenchUi(std::unique_ptr<HeadlessPlatform> platform, const char* scratch, const char* global) {
        UIPlatform::install(std::move(platform));
        m_app = std::make_unique<BenchUiApp>();
        m_app->init();
        MainThemes::load(m_theme, "/nonexistent/Themes.json");
        const std::string path = (vxbench::scratchDir(scratch) / "Global.json").string();
        std::ofstream(path) << global;
        Configs::getInstance().loadGlobal(path.c_str());
    }
    ~PanelBenchUi() {
        MainThemes::release(m_theme);
        m_app.reset();
        UIPlatform::install(nullptr);
    }
    PanelBenchUi(const PanelBenchUi&) = delete;
    PanelBenchUi& operator=(const PanelBenchUi&) = delete;

private:
    std::unique_ptr<BenchUiApp> m_app;
    std::unique_ptr<MainThemes> m_theme;
};

// An order panel at its usual size on the simulated account and contract.
template <class Frame>
void showOnWorld(Frame& frame, const World& w) {
    frame.setRect({0, 0, 900, 380});
    frame.setGroupSelAccGroup(SelAccGroup(w.account));
    SelItemKey item;
    item.kind = SelItemKey::KindCode;
    item.code = w.code;
    frame.setSelItemKey(item);
}

// The quote an order form prices from: the book the simulated broker holds,
// with limits around it, given to the forms through the trade layer's lookup
// for as long as it lives.
class FormQuote {
public:
    explicit FormQuote(const CodeKey& code) : m_quote(std::make_shared<QuoteData>(QS_CTP_MD)) {
        m_quote->codeKey = code;
        m_quote->lastPrice = 3499;
        m_quote->preSettlementPrice = 3490;
        m_quote->upperLimitPrice = 3800;
        m_quote->lowerLimitPrice = 3200;
        m_quote->askBid[0] = {4, 5, 3498, 3500};
        TradeQuotes::setLookup([q = m_quote](const CodeKey& k) -> QuoteDataPtr { return k == q->codeKey ? q : nullptr; });
    }
    ~FormQuote() { TradeQuotes::setLookup(nullptr); }
    FormQuote(const FormQuote&) = delete;
    FormQuote& operator=(const FormQuote&) = delete;

private:
    std::shared_ptr<QuoteData> m_quote;
};

void BM_ThreeKeyBuyClickToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    const PanelBenchUi ui(std::make_unique<HeadlessPlatform>(), "threekey", R"({"Trade":{"t7":false,"t13":false}})");
    Figures figures;
    const FormQuote quote(w->code);
    {
        DlgTradeThree frame;
        showOnWorld(frame, *w);
        DlgSubTradeThree& form = frame.subPanel();
        form.priceCombo().setTypedPrice(3300);
        for (auto _ : state) {
            state.PauseTiming();
            const size_t before = w->front.receivedCount();
            state.ResumeTiming();
            const Clock::time_point asked = Clock::now();
            form.onButtonClicked(&form.buyButton());
            if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
        }
        frame.setGroupSelAccGroup(SelAccGroup());
    }
    report(state, figures);
}
BENCHMARK(BM_ThreeKeyBuyClickToStampedInsert)->Iterations(2000)->UseRealTime();

// The keyboard panel's share: Numpad 1 handed to the input translator as the
// main tip of keyboard mode receives it, with "t10" off (no box) and a typed
// limit price far below the book, through the shortcut match, the form, the
// order gate and the engine's start, until the insert is stamped. Beside the
// three-key click above, the ratio is what the key's road adds.
void BM_KeyboardNumpad1ToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    auto platform = std::make_unique<HeadlessPlatform>();
    HeadlessPlatform* hp = platform.get();
    hp->setMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 96, true}});
    const PanelBenchUi ui(std::move(platform), "keyboard", R"({"Trade":{"t10":false,"t13":false}})");
    {
        std::vector<TradeShortKey> keys;
        buildDefaultTradeShortKeys(keys);
        Configs::getInstance().setTradeShortKeys(keys);
    }
    Figures figures;
    const FormQuote quote(w->code);
    {
        DlgTradeKeyboard frame;
        showOnWorld(frame, *w);
        DlgSubTradeKeyboard& form = frame.subPanel();
        form.keyboardSwitch().setChecked(true);
        form.onButtonClicked(&form.keyboardSwitch());
        const auto& tips = TradeKeyboard::getInstance().tips();
        if (TradeKeyboard::getInstance().owner() != &form || tips.empty()) {
            state.SkipWithError("keyboard mode did not start");
        } else {
            const HWND tip = tips.front()->getHWND();
            NativeKeyEvent down;
            down.keyval = 0xffb1;  // KP_1
            NativeKeyEvent up = down;
            up.press = false;
            for (auto _ : state) {
                state.PauseTiming();
                // Each order anew at the typed price ("t2" would reset it).
                form.priceCombo().setTypedPrice(3300);
                const size_t before = w->front.receivedCount();
                state.ResumeTiming();
                const Clock::time_point asked = Clock::now();
                hp->injectKey(tip, down);
                hp->dispatchPending();
                const Clock::time_point returned = Clock::now();
                if (!recordToStamp(state, *w, before, asked, returned, figures)) break;
                state.PauseTiming();
                hp->injectKey(tip, up);
                hp->dispatchPending();
                state.ResumeTiming();
            }
        }
        frame.setGroupSelAccGroup(SelAccGroup());
    }
    report(state, figures);
    // Before the theme and the application go with the UI.
    TradeKeyboard::getInstance().reset();
}
BENCHMARK(BM_KeyboardNumpad1ToStampedInsert)->Iterations(2000)->UseRealTime();

// Order entry's whole door: TradeOrders::startOrder of a limit order, which
// completes the request (its automatic split sized by the instrument's
// limit, which a small order does not need), builds and starts the root, to
// the stamped insert. Beside BM_DoOrderToStampedInsert, the difference is
// what order entry adds.
void BM_StartOrderWithSystemSplitToStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    Figures figures;
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        InsertOrderInfoEx request = w->request();
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        auto root = TradeOrders::startOrder(request, kLogUserThreeKeyOrder);
        const Clock::time_point returned = Clock::now();
        state.PauseTiming();
        if (!root || root->getRulePackage().getRuleIndex(OrderRuleSplit::kType) < 0) {
            state.SkipWithError("the order did not start with its automatic split");
            break;
        }
        roots.push_back(root);
        state.ResumeTiming();
        if (!recordToStamp(state, *w, before, asked, returned, figures)) break;
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->getOrder()->release();
    }
}
BENCHMARK(BM_StartOrderWithSystemSplitToStampedInsert)->Iterations(2000)->UseRealTime();

// A grid's fill-to-follow-up: the trade of a grid order climbing from its
// final order through the grid, which prices the follow-up, builds its
// chain and sends it, until the follow-up's insert is stamped. The grid
// order is a sell of a one-way grid whose trade closes, so the follow-up is
// a buy opening 3 ticks lower, resting far below the book. Beside
// BM_DoOrderToStampedInsert, the difference is what the grid adds.
template <size_t N>
void putText(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

// A one-lot trade of u1 in rb2410 as the broker reports it.
CTP_677::CThostFtdcTradeField rb2410Trade(const std::string& tradeId, char direction, char offset, double price) {
    CTP_677::CThostFtdcTradeField trade{};
    putText(trade.InstrumentID, "rb2410");
    putText(trade.ExchangeID, "SHFE");
    putText(trade.InvestorID, "u1");
    putText(trade.TradeID, tradeId.c_str());
    putText(trade.TradeDate, "20240612");
    putText(trade.TradingDay, "20240612");
    putText(trade.TradeTime, "09:30:00");
    trade.Direction = direction;
    trade.OffsetFlag = offset;
    trade.HedgeFlag = '1';
    trade.Volume = 1;
    trade.Price = price;
    return trade;
}

void BM_GridFillToFollowUpStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    InsertOrderInfoEx request = w->request();
    request.direction = '1';
    request.price = 3300;
    request.rules.addRule(std::make_shared<GridStrategyRule>(L"网格", true, 0, 5, 3, 5, true));
    CTP_677::CThostFtdcOrderField orderField{};
    putText(orderField.InstrumentID, "rb2410");
    putText(orderField.ExchangeID, "SHFE");
    putText(orderField.InvestorID, "u1");
    orderField.Direction = '1';
    orderField.CombOffsetFlag[0] = '1';
    orderField.CombHedgeFlag[0] = '1';
    orderField.OrderPriceType = '2';
    orderField.LimitPrice = 3300;
    orderField.VolumeTotalOriginal = 1;
    orderField.VolumeTotal = 1;
    orderField.OrderSubmitStatus = '3';
    orderField.OrderStatus = '3';
    auto order = std::make_shared<OrderInfo>(orderField);
    Figures figures;
    std::vector<std::shared_ptr<AccSmartOrder>> roots;
    int tradeId = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto root = std::make_shared<AccSmartOrder>(request, kLogUserThreeKeyOrder);
        std::shared_ptr<FinalOrderBase> final;
        std::shared_ptr<SubGridStrategyOrder_Part> gridOrder;
        {
            std::unique_lock lock(root->rootLock());
            root->genOrder_rw();
            root->setRootAction_rw(RootSmartOrderBase::kRunning);
            auto grid = std::dynamic_pointer_cast<GridStrategyOrderBase>(root->getChild());
            gridOrder = grid ? std::dynamic_pointer_cast<SubGridStrategyOrder_Part>(grid->getOrders().at(0)) : nullptr;
            // The order it stands for closed: its fill brings the re-entry.
            if (gridOrder) {
                gridOrder->insertOrderInfo().offsetFlag = '1';
                final = std::dynamic_pointer_cast<FinalOrderBase>(gridOrder->getChild());
            }
        }
        if (!final) {
            state.SkipWithError("the grid was not built");
            break;
        }
        roots.push_back(root);
        const TradedInfo trade(2, order, rb2410Trade(std::to_string(++tradeId), '1', '1', 3300));
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        {
            std::unique_lock lock(root->rootLock());
            gridOrder->onRtnTradeRoute_rw(*final, *final, trade);
        }
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->release();
    }
}
BENCHMARK(BM_GridFillToFollowUpStampedInsert)->Iterations(2000)->UseRealTime();

// The saved form of an order split into `parts` one-lot parts: root, split,
// the parts with their final orders, as an ORDERS row holds it.
std::string splitTreeRow(World& w, int32_t parts) {
    InsertOrderInfoEx request = w.request();
    request.volume = parts;
    request.rules.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 1));
    auto root = std::make_shared<AccSmartOrder>(request, kLogUserThreeKeyOrder);
    JDocMut doc;
    doc.create();
    {
        std::unique_lock lock(root->rootLock());
        root->genOrder_rw();
        root->save(doc);
        root->release();
    }
    return JsonText(doc).text();
}

// Start-up's reload of saved trees: each row parsed and its tree rebuilt by
// the factory (the split found again in the package, final orders never
// sent left unfiled). Beside it the JSON wrapper's parse of the same rows
// alone: the rest is the factory's share. Growth from 1,000 to 10,000 rows.
void BM_ReloadSavedSplitTrees(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    const bool parseOnly = state.range(1) != 0;
    const std::string row = splitTreeRow(*w, 3);
    const std::vector<std::string> rows(static_cast<size_t>(state.range(0)), row);
    for (auto _ : state) {
        std::vector<std::shared_ptr<RootSmartOrderBase>> back;
        back.reserve(rows.size());
        size_t parsed = 0;
        for (const std::string& one : rows) {
            JDoc doc(one.data(), one.size());
            if (parseOnly) {
                parsed += doc.root().isObj();
                continue;
            }
            back.push_back(::loadOrder(doc.root()));
        }
        benchmark::DoNotOptimize(parsed);
        state.PauseTiming();
        for (auto& r : back) {
            if (!r) {
                state.SkipWithError("a row did not come back");
                break;
            }
            std::unique_lock lock(r->rootLock());
            r->getOrder()->release();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadSavedSplitTrees)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->ArgNames({"rows", "parse_only"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The routing of one account's reports while the local store saves a tree
// of 100 parts under the shared root lock, as its write-behind cycle does:
// each part of that tree is sent in turn (resting below the book), and the
// time from the send to its placed report having been routed into the tree
// (which needs the root lock exclusively) is taken; with and without a
// thread that saves the tree over and over meanwhile. p99 is the figure.
void BM_RoutingWhileTheStoreSavesA100PartTree(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    const bool saving = state.range(0) != 0;
    std::vector<double> latencies;
    std::vector<std::shared_ptr<AccSmartOrder>> trees;
    std::shared_ptr<AccSmartOrder> tree;
    std::vector<std::shared_ptr<FinalOrderBase>> parts;
    std::atomic<bool> stopSaver{false};
    std::mutex savedLock;
    std::shared_ptr<AccSmartOrder> savedTree;  // the tree the saver saves; under savedLock
    const auto setSaved = [&](std::shared_ptr<AccSmartOrder> t) {
        std::lock_guard guard(savedLock);
        savedTree = std::move(t);
    };
    std::thread saver;
    if (saving)
        saver = std::thread([&] {
            while (!stopSaver.load()) {
                std::shared_ptr<AccSmartOrder> t;
                {
                    std::lock_guard guard(savedLock);
                    t = savedTree;
                }
                if (!t) {
                    std::this_thread::yield();
                    continue;
                }
                JDocMut doc;
                doc.create();
                std::shared_lock lock(t->rootLock());
                t->save(doc);
            }
        });
    size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (next == parts.size()) {
            setSaved(nullptr);
            InsertOrderInfoEx request = w->request();
            request.volume = 100;
            request.rules.addRule(std::make_shared<OrderRuleSplit>(L"定量", OrderRuleSplit::kFixed, 1));
            tree = std::make_shared<AccSmartOrder>(request, kLogUserThreeKeyOrder);
            {
                std::unique_lock lock(tree->rootLock());
                tree->genOrder_rw();
            }
            trees.push_back(tree);
            parts.clear();
            auto split = std::dynamic_pointer_cast<SmartOrdersBase>(tree->getChild());
            for (const SmartOrderRef& part : split->getOrders().orders())
                parts.push_back(std::static_pointer_cast<FinalOrderBase>(
                    std::static_pointer_cast<OneChildSmartOrderEx>(part)->getChild()));
            next = 0;
            setSaved(tree);
        }
        const auto final = parts[next++];
        state.ResumeTiming();
        const Clock::time_point sent = Clock::now();
        {
            std::unique_lock lock(tree->rootLock());
            final->doOrder_rw(kLogUserThreeKeyOrder);
        }
        const Clock::time_point giveUp = sent + std::chrono::seconds(10);
        while (!(final->getFlags() & SmartOrderBase::kPlaced) && Clock::now() < giveUp) std::this_thread::yield();
        if (!(final->getFlags() & SmartOrderBase::kPlaced)) {
            state.SkipWithError("a part was not placed");
            break;
        }
        latencies.push_back(micros(Clock::now() - sent));
    }
    setSaved(nullptr);
    stopSaver.store(true);
    if (saver.joinable()) saver.join();
    addPercentiles(state, "", latencies);
    for (auto& t : trees) {
        std::unique_lock lock(t->rootLock());
        t->release();
    }
}
BENCHMARK(BM_RoutingWhileTheStoreSavesA100PartTree)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("saving")
    ->Iterations(1000)
    ->UseRealTime();

// A condition order's buy of rb2410 far below the book, fired by the first
// last price at or above `trigger`.
ConditionRuleRef armedPriceRule(World& w, double trigger) {
    auto rule = std::make_shared<ConditionRule>(SelAccGroupKey(SelAccGroupKeyView::kAccount, w.account->getID()));
    rule->codeKey = w.code;
    rule->hedge = '1';
    rule->direction = '0';
    rule->offset = '0';
    rule->priceType = static_cast<uint8_t>(PriceType::Limit);
    rule->price = 3300;
    rule->volume = 1;
    rule->triggerType = ConditionRule::kTriggerPrice;
    rule->triggerCount = 1;
    rule->triggerPrice = trigger;
    ConditionRules::getInstance().addRule(rule, kLogUserConditionAdd, true);
    return rule;
}

// A pushed snapshot of rb2410 with a new trade; no trading day, so the
// day guard has nothing to weigh.
QuoteDataPtr lastPrice(const CodeKey& code, double last, double volume) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = code;
    q->volume = volume;
    q->lastPrice = last;
    return q;
}

// Tick-to-order: a pushed quote into the quote service fires an armed price
// rule, which sends its order through order entry, until the library's
// ReqOrderInsert is stamped. Beside BM_StartOrderWithSystemSplitToStampedInsert,
// the difference is the quote road, the trigger and the rule's firing.
void BM_QuoteToConditionOrderStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    Figures figures;
    double volume = 1e6;
    for (auto _ : state) {
        state.PauseTiming();
        armedPriceRule(*w, 3500);
        const QuoteDataPtr quote = lastPrice(w->code, 3500, ++volume);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        VXQuotation::getInstance().onPushedQuote(quote);
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots;
    {
        ConditionRules& rules = ConditionRules::getInstance();
        std::unique_lock lock(rules.lock());
        for (const ConditionRuleRef& rule : rules.getRulesUnsafe(ConditionRules::kFinishedRules))
            if (auto root = rule->getRootOrder()) roots.push_back(root);
        rules.getRulesUnsafe(ConditionRules::kFinishedRules).clear();
    }
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->getOrder()->release();
    }
}
BENCHMARK(BM_QuoteToConditionOrderStampedInsert)->Iterations(2000)->UseRealTime();

// One month's best bid and ask, as the push decoder makes it.
std::shared_ptr<QuoteData> bookQuote(const CodeKey& code, double bid, double ask, double volume) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = code;
    q->volume = volume;
    q->lastPrice = bid;
    q->askBid[0].bidPrice = bid;
    q->askBid[0].askPrice = ask;
    q->askBid[0].bidVolume = 10;
    q->askBid[0].askVolume = 10;
    return q;
}

// A decoded quote stored and delivered as the push decoder does: where the
// quote paths' tick-to-order starts.
void deliverBook(const std::shared_ptr<QuoteData>& q) {
    VXQuotation::getInstance().onQuoteDataPush(q);
    VXQuotation::getInstance().onPushedQuote(q);
}

void pushBook(const CodeKey& code, double bid, double ask, double volume) { deliverBook(bookQuote(code, bid, ask, volume)); }

// Tick-to-order of a spread roll: a waiting roll of m2409 into m2501 (sell,
// limit 50) and a quote of the second month into the quote service that
// brings the spread to the limit, until the close's ReqOrderInsert is
// stamped. The roll is built on the quote thread, under the root lock, after
// the watching is handed to the pool; the closes rest, as no one buys m2409.
void BM_QuoteToSpreadRollStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    CodeInfos& infos = CodeInfos::getInstance();
    const CodeKey roll = infos.getOrNewTradeCodeKey("SP m2409&m2501");
    const CodeKey oldMonth = infos.getOrNewTradeCodeKey("m2409");
    const CodeKey newMonth = infos.getOrNewTradeCodeKey("m2501");
    // The legs are priced from the quote service, as the program prices them.
    TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    Figures figures;
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots;
    double volume = 2e6;
    pushBook(oldMonth, 3000, 3001, ++volume);
    for (auto _ : state) {
        state.PauseTiming();
        pushBook(newMonth, 2959, 2960, ++volume);
        InsertOrderInfoEx r;
        r.code = roll;
        r.target = SelAccGroup(w->account);
        r.direction = '1';
        r.offsetFlag = '1';
        r.price = 50;
        r.volume = 1;
        r.priceType = PriceType::Limit;
        auto rule = std::make_shared<TransMonthRule>();
        rule->moveMode = TransMonthRule::kSpread;
        // Opens only on a close trade, and the closes rest: no opening
        // insert of one iteration is taken for the next one's close.
        rule->orderMode = TransMonthRule::kCloseFirst;
        r.rules.addRule(rule);
        auto root = TradeOrders::startOrder(r, kLogUserTransMonth);
        if (!root || !(root->getOrder()->getFlags() & SmartOrderBase::kWaitTrigger)) {
            state.SkipWithError("the roll did not wait for its spread");
            break;
        }
        roots.push_back(root);
        const std::shared_ptr<QuoteData> quote = bookQuote(newMonth, 2949, 2950, ++volume);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        deliverBook(quote);
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->getOrder()->release();
    }
    TradeQuotes::setLookup(nullptr);
}
BENCHMARK(BM_QuoteToSpreadRollStampedInsert)->Iterations(2000)->UseRealTime();

// Tick-to-order of a stop-loss: a watcher of u1's long SR409, armed by a
// fill at 6000 with its stop 20 ticks below on the last price, and a quote
// with a trade at 5979 into the quote service, until the close's
// ReqOrderInsert is stamped. The close sells at the bid and rests, as no one
// buys SR409; each iteration's entry fires once and its watcher empties.
void BM_QuoteToStopLossCloseStampedInsert(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    if (!w->makeTradable("SR409", "CZCE", "SR")) {
        state.SkipWithError("SR409 did not become tradable");
        return;
    }
    const CodeKey month = CodeInfos::getInstance().getOrNewTradeCodeKey("SR409");
    const PosKey position(month, DirectionType::Buy, HedgeType::Speculation);
    OrderSPLInfo params;
    params.relative = true;
    params.stopLoss = 20;
    // The close is priced from the quote service, as the program prices it.
    TradeQuotes::setLookup([](const CodeKey& k) { return VXQuotation::getInstance().getQuoteData(k); });
    AccStopProfitLosses& watchers = w->account->stopProfitLosses();
    Figures figures;
    double volume = 3e6;
    for (auto _ : state) {
        state.PauseTiming();
        // Above the line again, so that the new entry does not hold at arming.
        pushBook(month, 6000, 6001, ++volume);
        if (!watchers.addSPL(position, params, 1, 6000, kLogUserStopProfitLoss)) {
            state.SkipWithError("the fill armed no watcher");
            break;
        }
        const std::shared_ptr<QuoteData> quote = bookQuote(month, 5979, 5980, ++volume);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        deliverBook(quote);
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    watchers.clearAll(kLogUserStopProfitLoss);
    TradeQuotes::setLookup(nullptr);
}
BENCHMARK(BM_QuoteToStopLossCloseStampedInsert)->Iterations(2000)->UseRealTime();

// A group of 20 logged-in members on the same front (the first is the
// world's account): a group order from startOrder until the last member's
// ReqOrderInsert is stamped. The members send one after another on the
// calling thread, so the figure grows with the group.
constexpr int kGroupMembers = 20;

struct GroupWorld {
    std::vector<std::shared_ptr<Account>> members;
    std::shared_ptr<AccGroup> group;
};

GroupWorld* groupWorld(World& w) {
    static GroupWorld* made = nullptr;
    static bool opened = false;
    if (made) return opened ? made : nullptr;
    made = new GroupWorld;
    made->members.push_back(w.account);
    for (int i = 2; i <= kGroupMembers; ++i) {
        simctp::SimAccount investor;
        investor.brokerId = "9999";
        investor.investorId = "g" + std::to_string(i);
        investor.password = "secret";
        investor.money.preBalance = 1e12;
        w.front.broker().addAccount(investor);
        auto a = std::make_shared<Account>(static_cast<uint32_t>(100 + i), investor.investorId.c_str(), "secret", "",
                                           "模拟", false, 1.0, 1.0);
        AccountMgr::getInstance().addAcc(a, nullptr);
        a->login();
        made->members.push_back(a);
    }
    for (const auto& a : made->members)
        if (!waitFor([&] { return a->isLogined() && a->waitingCount() == 0 && !a->getCurrentRequest(0); })) return nullptr;
    made->group = std::make_shared<AccGroup>(AccountMgr::newAccID(), L"二十户", true);
    for (const auto& a : made->members) {
        a->setGroup(made->group);
        made->group->_addAcc(a);
    }
    opened = true;
    return made;
}

void BM_GroupOf20StartToLastMemberStampedInsert(benchmark::State& state) {
    World* w = world();
    GroupWorld* g = w ? groupWorld(*w) : nullptr;
    if (!g) {
        state.SkipWithError("no group of logged-in members on the simulated front");
        return;
    }
    Figures figures;
    std::vector<std::shared_ptr<RootSmartOrderBase>> roots;
    for (auto _ : state) {
        state.PauseTiming();
        InsertOrderInfoEx r = w->request();
        r.target = SelAccGroup(g->group);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        auto root = TradeOrders::startOrder(r, kLogUserGroupOrder);
        const Clock::time_point returned = Clock::now();
        state.PauseTiming();
        if (!root) {
            state.SkipWithError("the group order did not start");
            break;
        }
        roots.push_back(root);
        // The last of the members' inserts; other requests may come between.
        std::optional<Clock::time_point> last;
        size_t seen = before;
        int inserts = 0;
        waitFor([&] {
            for (; seen < w->front.receivedCount(); ++seen) {
                const auto rec = w->front.receivedAt(seen);
                if (rec.name != "ReqOrderInsert") continue;
                ++inserts;
                if (!last || rec.entered > *last) last = rec.entered;
            }
            return inserts >= kGroupMembers;
        });
        if (inserts < kGroupMembers) {
            state.SkipWithError("not every member's insert reached the front");
            break;
        }
        figures.toStamp.push_back(micros(*last - asked));
        figures.back.push_back(micros(returned - asked));
        state.ResumeTiming();
    }
    report(state, figures);
    for (auto& r : roots) {
        std::unique_lock lock(r->rootLock());
        r->getOrder()->release();
    }
    g->group->groupOrders().clear();
}
BENCHMARK(BM_GroupOf20StartToLastMemberStampedInsert)->Iterations(200)->UseRealTime();

// What armed rules that do not fire cost each quote of their instrument:
// 1, 1,000 and 10,000 price rules waiting for a price the quotes never
// reach, per quote and per rule, with the heap allocations per quote
// (there must be none); beside it what arming cost a rule (its add, with
// the early write that makes it outlive a kill).
void BM_QuoteThroughArmedRules(benchmark::State& state) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<ConditionRuleRef> rules;
    // Arming is the trader adding each rule: its early write included.
    const Clock::time_point armStart = Clock::now();
    for (size_t i = 0; i < count; ++i) rules.push_back(armedPriceRule(*w, 1e9));
    state.counters["arm_us_per_rule"] = micros(Clock::now() - armStart) / static_cast<double>(count);
    double volume = 1e7;
    std::vector<QuoteDataPtr> quotes;
    for (int i = 0; i < 4096; ++i) quotes.push_back(lastPrice(w->code, 3500 + i % 7, ++volume));
    size_t next = 0;
    uint64_t allocations = 0;
    for (auto _ : state) {
        // Each quote carries a new trade, so every trigger counts it.
        const uint64_t before = g_allocations;
        QuoteTriggers::getInstance().onQuote(quotes[next++ % quotes.size()]);
        allocations += g_allocations - before;
        if (next % quotes.size() == 0) {
            state.PauseTiming();
            for (auto& q : quotes) q = lastPrice(w->code, q->lastPrice, ++volume);
            state.ResumeTiming();
        }
    }
    state.counters["ns_per_rule"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_quote"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<uint64_t>(state.iterations(), 1));
    ConditionRules::getInstance().delRules(rules);
}
BENCHMARK(BM_QuoteThroughArmedRules)->Arg(1)->Arg(1000)->Arg(10000)->ArgName("rules")->UseRealTime();

// Spread tick-to-order: a leg quote into the quote service brings the spread
// A − B (rb2410 − cu2409, both legs of u1) to a waiting buy order's price; the
// catalogue recomputes the spread's quote, the trigger fires on this thread,
// the root builds its part and legs, prices the last leg from the formula
// and sends both. Reported to the stamp of the first leg's ReqOrderInsert
// ("median_us", "p99_us") and of the last leg's ("last_median_us",
// "last_p99_us").
std::shared_ptr<ArbCodeInfo> benchSpread(World& w) {
    static std::shared_ptr<ArbCodeInfo> made = [&w]() -> std::shared_ptr<ArbCodeInfo> {
        const CodeKey cu = CodeInfos::getInstance().getOrNewTradeCodeKey("cu2409");
        w.front.broker().setBook("cu2409", {{1000, 50}}, {{9000, 50}}, 9900, 900);
        auto arb = std::make_shared<ArbCodeInfo>();
        arb->name = L"基准价差";
        arb->setLegInfo(0, w.code, w.account->getAccountID(), '1', 1);
        arb->setLegInfo(1, cu, w.account->getAccountID(), '1', 1);
        ArbFormulaCheck check;
        std::wstring error, warnings;
        if (!check.validate(L"A-B", 2, error, warnings) || !arb->setFormula(check, 2)) return nullptr;
        std::unique_lock lock(CodeInfos::getInstance().spreadLock());
        if (!CodeInfos::getInstance().addArbCodeUnsafe(arb)) return nullptr;
        return arb;
    }();
    return made;
}

std::shared_ptr<QuoteData> legQuote(const CodeKey& code, double bid, double ask) {
    auto q = std::make_shared<QuoteData>(QS_VEXO_PUSH);
    q->codeKey = code;
    q->lastPrice = bid;
    q->upperLimitPrice = 9900;
    q->lowerLimitPrice = 900;
    q->getAskBid(0) = {1, 1, bid, ask};
    return q;
}

void deliverLegQuote(const std::shared_ptr<QuoteData>& q) {
    VXQuotation::getInstance().onQuoteDataPush(q);
    CodeInfos::getInstance().onQuoteDataUpdated(true, q);
}

void pushLegQuote(const CodeKey& code, double bid, double ask) { deliverLegQuote(legQuote(code, bid, ask)); }

void BM_SpreadQuoteToLegsStampedInserts(benchmark::State& state) {
    World* w = world();
    const std::shared_ptr<ArbCodeInfo> arb = w ? benchSpread(*w) : nullptr;
    if (!arb) {
        state.SkipWithError("no account or spread on the simulated front");
        return;
    }
    const CodeKey cu = arb->getLegKey(1);
    Figures figures;
    std::vector<double> lastLeg;
    pushLegQuote(w->code, 3300, 3301);
    for (auto _ : state) {
        state.PauseTiming();
        pushLegQuote(cu, 3200, 3210);  // the spread's ask 101: above the order's 90
        ArbInsertOrderInfoEx request;
        request.code = arb->getCodeKey();
        request.direction = '0';
        request.offsetFlag = '0';
        request.volume = 1;
        request.price = 90;
        request.priceType = PriceType::Limit;
        request.legs = {{AccKey(w->account->getAccountID()), '1'}, {AccKey(w->account->getAccountID()), '1'}};
        const std::shared_ptr<ArbSmartOrder> order = TradeOrders::startOrder(request);
        if (!order || order->getTriggerID() == 0) {
            state.SkipWithError("the spread order did not wait");
            break;
        }
        const std::shared_ptr<QuoteData> quote = legQuote(cu, 3220, 3230);  // 3301 − 3220 = 81
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        deliverLegQuote(quote);
        const Clock::time_point returned = Clock::now();
        state.PauseTiming();
        std::vector<Clock::time_point> stamps;
        waitFor([&] {
            stamps.clear();
            for (size_t i = before; i < w->front.receivedCount(); ++i) {
                const auto r = w->front.receivedAt(i);
                if (r.name == "ReqOrderInsert") stamps.push_back(r.entered);
            }
            return stamps.size() >= 2;
        });
        if (stamps.size() < 2) {
            state.SkipWithError("the legs did not reach the front");
            break;
        }
        figures.toStamp.push_back(micros(stamps[0] - asked));
        figures.back.push_back(micros(returned - asked));
        lastLeg.push_back(micros(stamps[1] - asked));
        state.ResumeTiming();
    }
    report(state, figures);
    addPercentiles(state, "last_", lastLeg);
    ArbPositions::getInstance().clearOrders();
}
BENCHMARK(BM_SpreadQuoteToLegsStampedInserts)->Iterations(500)->UseRealTime();

// Fill-to-hedge of a priority spread: the priority leg (rb2410, ratio 1) is
// sent and rests in the broker's book; a trade of it then reaches the account
// (its route into the tree, as the account makes it from the broker's
// report), climbs the tree to the priority part, which prices and sends the
// follow-up on cu2409. Reported from the trade's route to the stamp of the
// follow-up's ReqOrderInsert ("median_us", "p99_us"), as the grid's fill-to-
// follow-up: the broker's match and the report's way over the wire are not
// inside the figure.
void BM_PriorityFillToFollowUpStampedInsert(benchmark::State& state) {
    World* w = world();
    const std::shared_ptr<ArbCodeInfo> arb = w ? benchSpread(*w) : nullptr;
    if (!arb) {
        state.SkipWithError("no account or spread on the simulated front");
        return;
    }
    const CodeKey cu = arb->getLegKey(1);
    // The priority leg's buy at 3500 rests: the book asks 3600.
    w->front.broker().setBook("rb2410", {{3400, 50}}, {{3600, 50}}, 3800, 3200);
    Figures figures;
    int tradeId = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pushLegQuote(w->code, 3499, 3500);
        pushLegQuote(cu, 3220, 3230);  // the spread's ask 280: the order's 290 is reached
        ArbInsertOrderInfoEx request;
        request.code = arb->getCodeKey();
        request.direction = '0';
        request.offsetFlag = '0';
        request.volume = 1;
        request.price = 290;
        request.priceType = PriceType::Limit;
        request.priorityLeg = 1;
        request.legs = {{AccKey(w->account->getAccountID()), '1'}, {AccKey(w->account->getAccountID()), '1'}};
        const std::shared_ptr<ArbSmartOrder> order = TradeOrders::startOrder(request);
        // The priority leg's order, once the broker's report linked it.
        std::shared_ptr<FinalOrderBase> leg;
        std::shared_ptr<OrderInfo> record;
        waitFor([&] {
            if (!order) return false;
            std::vector<std::shared_ptr<FinalOrderBase>> finals;
            {
                std::shared_lock lock(order->rootLock());
                finals = vxtest::finalsOf(*order);
            }
            for (const auto& f : finals)
                if (f->getOrderKey() != 0) {
                    leg = f;
                    record = w->account->positionSuit().orders().getOrderInfo(f->getOrderKey());
                }
            return record != nullptr;
        });
        if (!record) {
            state.SkipWithError("the priority leg was not sent or not linked");
            break;
        }
        CTP_677::CThostFtdcTradeField tradeField = rb2410Trade("p" + std::to_string(++tradeId), '0', '0', 3500);
        putText(tradeField.OrderSysID, record->orderSysID.c_str());
        const TradedInfo trade(w->account->getAccountID(), record, tradeField);
        const size_t before = w->front.receivedCount();
        state.ResumeTiming();
        const Clock::time_point asked = Clock::now();
        leg->onRtnTradeRoute(trade);
        if (!recordToStamp(state, *w, before, asked, Clock::now(), figures)) break;
    }
    report(state, figures);
    ArbPositions::getInstance().clearOrders();
}
BENCHMARK(BM_PriorityFillToFollowUpStampedInsert)->Iterations(300)->UseRealTime();
// The stop-loss triggers of 1,000 watchers of one instrument, each asked
// about every quote (last price, a new trade each, inside every line and
// below the first price seen, so nothing fires and nothing trails), beside
// the condition orders' last-price trigger asked the same: ns per trigger
// and heap allocations per evaluation.
template <class MakeTrigger>
void evaluateTriggers(benchmark::State& state, MakeTrigger&& make) {
    World* w = world();
    if (!w) {
        state.SkipWithError("no account on the simulated front");
        return;
    }
    const auto count = static_cast<size_t>(state.range(0));
    std::vector<std::shared_ptr<QuoteTrigger>> triggers;
    for (size_t i = 0; i < count; ++i) triggers.push_back(make(*w));
    double volume = 1e7;
    std::vector<QuoteDataPtr> quotes;
    for (int i = 0; i < 4096; ++i) quotes.push_back(lastPrice(w->code, 3500 - i % 7, ++volume));
    for (const auto& t : triggers) t->isNewData(quotes[0]);  // the first price seen
    size_t next = 1;
    uint64_t allocations = 0;
    for (auto _ : state) {
        const QuoteDataPtr& q = quotes[next++ % quotes.size()];
        const uint64_t before = g_allocations;
        for (const auto& t : triggers) benchmark::DoNotOptimize(t->isNewData(q));
        allocations += g_allocations - before;
        if (next % quotes.size() == 0) {
            state.PauseTiming();
            for (auto& quote : quotes) quote = lastPrice(w->code, quote->lastPrice, ++volume);
            state.ResumeTiming();
        }
    }
    state.counters["ns_per_trigger"] = benchmark::Counter(static_cast<double>(count) * state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_eval"] =
        static_cast<double>(allocations) / static_cast<double>(count * std::max<uint64_t>(state.iterations(), 1));
}

void BM_StopLossIsTriggered(benchmark::State& state) {
    evaluateTriggers(state, [](World& w) -> std::shared_ptr<QuoteTrigger> {
        auto spl = std::make_shared<StopProfitLoss>(AccKey(w.account->getAccountID()),
                                                    PosKey(w.code, DirectionType::Buy, HedgeType::Speculation));
        auto entry = spl->addInfo(1);
        entry->loss.price = 3000;
        entry->loss.floatStep = 5;
        return spl->newLossTrigger(5, entry);
    });
}
BENCHMARK(BM_StopLossIsTriggered)->Arg(1000)->ArgName("watchers")->UseRealTime();

void BM_ConditionPriceTriggerIsTriggered(benchmark::State& state) {
    evaluateTriggers(state, [](World& w) -> std::shared_ptr<QuoteTrigger> {
        return QuoteTriggerFactory::createTrigger(w.code, '0', 5, 1, 2, 3000, [] {});
    });
}
BENCHMARK(BM_ConditionPriceTriggerIsTriggered)->Arg(1000)->ArgName("rules")->UseRealTime();

// Order entry's close fitting of a sell close on a position that 24 pending
// closes of mixed volumes (1 to 4 lots) partly hold: 40 lots free, 43 asked
// with cancelling first, so the fitting sizes a free part and runs the
// search for the smallest set of pending closes that frees the other 3 lots.
// One fitting (under the root lock, as a root builds its tree) and the
// release of the parts it made per iteration. Beside it, the subset search
// alone over 24 volumes where no subset meets the need exactly, so that it
// walks until its pruning or its step budget ends it: the search's bound.
struct CloseWorld {
    std::shared_ptr<AccSmartOrder> root;  // the close to fit, never started
    bool ready = false;
};

CloseWorld* closeWorld() {
    static CloseWorld* made = [] {
        auto* c = new CloseWorld;
        World* w = world();
        if (!w) return c;
        AccountBase& a = *w->account;
        // Not m2409: the spread rolls' world holds a large long position of it.
        const CodeKey m = CodeInfos::getInstance().getOrNewTradeCodeKey("si2409");
        w->front.broker().setBook("si2409", {{2900, 500}}, {{3000, 500}}, 3500, 2500);
        InsertOrderInfoEx open = w->request();
        open.code = m;
        open.price = 3000;
        open.volume = 100;
        if (!TradeOrders::startOrder(open, kLogUserThreeKeyOrder)) return c;
        const PosKey pos(m, DirectionType::Buy, HedgeType::Speculation);
        if (!waitFor([&] { return a.getPosInfo(pos) && a.getPosInfo(pos)->getAvailable() == 100; })) return c;
        int32_t pending = 0;
        for (int i = 0; i < 24; ++i) {
            InsertOrderInfoEx close = open;
            close.direction = '1';
            close.offsetFlag = '1';
            close.price = 3400;
            close.volume = 1 + (i * 7) % 4;
            pending += close.volume;
            if (!TradeOrders::startOrder(close, kLogUserThreeKeyOrder)) return c;
        }
        if (!waitFor([&] { return a.getPosInfo(pos)->getAvailable() == 100 - pending; })) return c;
        InsertOrderInfoEx fit = open;
        fit.direction = '1';
        fit.offsetFlag = '1';
        fit.price = 3400;
        fit.volume = 100 - pending + 3;
        fit.rules.setCancelBeforeClose(true);
        c->root = std::make_shared<AccSmartOrder>(fit, kLogUserThreeKeyOrder);
        c->ready = true;
        return c;
    }();
    return made;
}

void BM_CloseFittingWith24PendingCloses(benchmark::State& state) {
    CloseWorld* c = closeWorld();
    if (!c->ready) {
        state.SkipWithError("no position with pending closes on the simulated front");
        return;
    }
    const RulePackage& package = c->root->getRulePackage();
    std::vector<double> times;
    size_t parts = 0;
    for (auto _ : state) {
        std::unique_lock lock(c->root->rootLock());
        const InsertOrderInfo kept = c->root->insertOrderInfo();
        const Clock::time_point asked = Clock::now();
        CloseSmartOrders::Fitting fitting = CloseSmartOrders::genOrder_rw(package, *c->root);
        times.push_back(micros(Clock::now() - asked));
        state.PauseTiming();
        parts = fitting.orders ? fitting.orders->getOrderCount() : 0;
        if (fitting.orders) fitting.orders->release();
        c->root->insertOrderInfo() = kept;
        state.ResumeTiming();
    }
    state.counters["parts"] = static_cast<double>(parts);
    addPercentiles(state, "", times);
}
BENCHMARK(BM_CloseFittingWith24PendingCloses)->Iterations(2000)->UseRealTime();

void BM_CloseSubsetSearchWithoutAnExactSet(benchmark::State& state) {
    // Even volumes and an odd need: no subset frees it exactly.
    std::vector<int32_t> volumes;
    for (int i = 0; i < 24; ++i) volumes.push_back(2 * (1 + (i * 7) % 4));
    std::vector<size_t> all(volumes.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    for (auto _ : state)
        benchmark::DoNotOptimize(searchCloseSubset(volumes, 41, all, CloseSmartOrders::kSearchBudget));
}
BENCHMARK(BM_CloseSubsetSearchWithoutAnExactSet)->Unit(benchmark::kMicrosecond);

}  // namespace

// The account's library thread reports into statics that exit would destroy
// under it: the account stops first, and the catalogue's statics, which close
// their stores in an order that fails at exit, are not run down at all.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_world) g_world->close();
    std::fflush(nullptr);
    std::_Exit(0);
}
