// Tables of figures as GitHub markdown, which read as well in a terminal as in the docs.
#pragma once

#include <string>
#include <vector>

namespace vs::bench {

class MarkdownTable {
public:
    explicit MarkdownTable(std::vector<std::string> header) : header_(std::move(header)) {}
    void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
    std::string Text() const;

private:
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
};

// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals);
// 12.3 M, 456.7 k: rates and counts for people.
std::string Scaled(double value);

}  // namespace vs::bench
