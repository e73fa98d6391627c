// The closing table of a benchmark run: every goal with the figure measured, as a time or as a
// ratio to its physical reference measured in the same run, and whether the goal is met.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vm::bench {

// Prints the runs as the console reporter does and keeps each one's real time per iteration.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                milliseconds_[NameOf(run)] =
                    1000.0 * run.real_accumulated_time / static_cast<double>(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    // The function's name and its arguments ("BM_ListArea/10000"), without the run options.
    static std::string NameOf(const Run& run) {
        const auto& n = run.run_name;
        return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
    }
    // Milliseconds per iteration; negative when the benchmark did not run.
    double Ms(const std::string& name) const {
        auto it = milliseconds_.find(name);
        return it == milliseconds_.end() ? -1 : it->second;
    }

  private:
    std::map<std::string, double> milliseconds_;
};

class GoalTable {
  public:
    explicit GoalTable(const CollectingReporter& r) : r_(r) {}

    // `name` takes at most `limitMs` milliseconds.
    void Time(const std::string& what, const std::string& name, double limitMs) {
        const double ms = r_.Ms(name);
        if (ms < 0) return Missing(what);
        char figure[96], goal[64];
        std::snprintf(figure, sizeof figure, "%.2f ms", ms);
        std::snprintf(goal, sizeof goal, "< %g ms", limitMs);
        Add(what, figure, goal, ms < limitMs);
    }
    // `name` takes at most `limit` times its reference `reference`.
    void Ratio(const std::string& what, const std::string& name, const std::string& reference,
               double limit) {
        const double ms = r_.Ms(name), ref = r_.Ms(reference);
        if (ms < 0 || ref <= 0) return Missing(what);
        char figure[96], goal[64];
        std::snprintf(figure, sizeof figure, "%.1f ms / %.1f ms = %.2fx", ms, ref, ms / ref);
        std::snprintf(goal, sizeof goal, "<= %.1fx", limit);
        Add(what, figure, goal, ms / ref <= limit);
    }
    // Doubling the work from `small` to `large` costs at most `limit` times as much.
    void Growth(const std::string& what, const std::string& small, const std::string& large,
                double limit) {
        const double a = r_.Ms(small), b = r_.Ms(large);
        if (a <= 0 || b < 0) return Missing(what);
        char figure[96], goal[64];
        std::snprintf(figure, sizeof figure, "%.2f ms -> %.2f ms = %.2fx", a, b, b / a);
        std::snprintf(goal, sizeof goal, "<= %.1fx (linear)", limit);
        Add(what, figure, goal, b / a <= limit);
    }
    // A figure shown for what it tells, without a goal of its own.
    void Info(const std::string& what, const std::string& name) {
        const double ms = r_.Ms(name);
        if (ms < 0) return Missing(what);
        char figure[96];
        std::snprintf(figure, sizeof figure, "%.2f ms", ms);
        Add(what, figure, "(no goal)", true);
    }
    // A figure measured outside Google Benchmark (memory).
    void Value(const std::string& what, const std::string& figure, const std::string& goal,
               bool met) {
        Add(what, figure, goal, met);
    }

    // Prints the table; returns the number of goals missed.
    int Print() const {
        std::printf("\n%-52s %-40s %-20s %s\n", "Goal", "Measured", "Target", "Result");
        for (const auto& row : rows_)
            std::printf("%-52s %-40s %-20s %s\n", row.what.c_str(), row.figure.c_str(),
                        row.goal.c_str(),
                        row.goal == "(no goal)" ? "-"
                        : row.met               ? "met"
                                                : "MISSED");
        int missed = 0;
        for (const auto& row : rows_) missed += row.met ? 0 : 1;
        return missed;
    }

  private:
    struct Row {
        std::string what, figure, goal;
        bool met;
    };
    void Add(const std::string& what, std::string figure, std::string goal, bool met) {
        rows_.push_back({what, std::move(figure), std::move(goal), met});
    }
    void Missing(const std::string& what) { Add(what, "not run", "", false); }

    const CollectingReporter& r_;
    std::vector<Row> rows_;
};

}  // namespace vm::bench
