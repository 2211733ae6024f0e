// Cost of the printer link's own work per command, without a device: framing a request, reading a
// reply byte by byte, cutting its fields, and a whole exchange over an in-memory line.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/dkr_ecf_frame.h"
#include "link/native_frame.h"
#include "link/printer_link.h"
#include "platform/clock.h"
#include "tests/unit/link/fake_port.h"

namespace {

using printerlink::DkrEcfFrame;
using printerlink::DkrEcfReplyParser;
using printerlink::NativeFrame;
using printerlink::NativeReplyParser;
using printerlink::ReplyField;
using printerlink::RequestBuffer;

// Each iteration starts from an empty request, so the timed work is filling two four-character
// fields and a text of state.range(0) bytes, then framing it into the reused frame vector; setup
// and framing share the cost.
void BM_NativeRequestFrame(benchmark::State& state) {
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    std::vector<uint8_t> frame;
    for (auto _ : state) {
        RequestBuffer request;
        NativeFrame::AddField(request, "0A01", 4, 1, 1, 4096);
        NativeFrame::AddField(request, "0000", 4, 1, 1, 4096);
        NativeFrame::AddField(request, text.data(), uint32_t(text.size()), 2, 0, 4096);
        NativeFrame::Build(0x90, request.FramedPayload(), 8192, frame);
        benchmark::DoNotOptimize(frame.data());
    }
    // Every iteration frames the same fields, so the last frame's size stands for each one and
    // bytes processed is that size times the iterations.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_NativeRequestFrame)->Arg(16)->Arg(512)->Arg(4000);

// A status reply carrying state.range(0) fields of "00012345" is built once; each iteration parses
// it afresh and reads every field from the sixth to the last counted.
void BM_NativeReplyParseAndFields(benchmark::State& state) {
    std::vector<linktest::Bytes> data;
    for (int i = 0; i < state.range(0); ++i) data.push_back(linktest::Text("00012345"));
    const linktest::Bytes reply = linktest::StatusReply(0x90, 0, data);
    for (auto _ : state) {
        NativeReplyParser parser(8191);
        for (uint8_t b : reply) {
            // Any event other than kNeedMore ends the push, whether the frame completed or was
            // refused, so the fields are read from whatever was stored.
            if (parser.Push(b) != NativeReplyParser::Event::kNeedMore) break;
        }
        const int32_t count = NativeFrame::CountFields(parser.Stored());
        for (int32_t i = 6; i <= count; ++i) {
            ReplyField field;
            NativeFrame::ReadField(parser.Stored(), i, 8, field);
            benchmark::DoNotOptimize(field.text.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_NativeReplyParseAndFields)->Arg(4)->Arg(64);

void BM_DkrEcfBlockParse(benchmark::State& state) {
    const linktest::Bytes reply = linktest::DkrFull(0x41, 0x67, {0, 0, 0, 0, 0},
                                                    linktest::Bytes(size_t(state.range(0)), 'm'));
    // A parser of capacity 36862 takes the largest block here, 32768 payload bytes, with its
    // framing around it.
    for (auto _ : state) {
        DkrEcfReplyParser parser(36862);
        for (uint8_t b : reply) {
            if (parser.Push(b) != DkrEcfReplyParser::Event::kNeedMore) break;
        }
        ReplyField field;
        DkrEcfFrame::ReadField(parser.Stored(), 9, 8, field);
        benchmark::DoNotOptimize(field.text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_DkrEcfBlockParse)->Arg(1024)->Arg(32768);

void BM_SerialExchangeInMemory(benchmark::State& state) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    linktest::FakeLink link;
    linktest::Link().Open(printerlink::PortParams{1, 115200, 'n', 8, 1});
    link.serial->defaultAnswer = linktest::EchoStatus(0, {linktest::Text("0042")});
    // Clearing the recorded writes each round keeps the fake port's history from growing over the
    // run and adding to later rounds' cost.
    for (auto _ : state) {
        link.serial->writes.clear();
        benchmark::DoNotOptimize(linktest::RunNative("0001"));
    }
}
BENCHMARK(BM_SerialExchangeInMemory);

}  // namespace

BENCHMARK_MAIN();
