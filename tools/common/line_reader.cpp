#include "common/line_reader.h"

#include <algorithm>
#include <cstring>

namespace brindlow {
namespace tools {

LineReader::LineReader(ReadableFile& file, char* chunk, size_t chunkSize, size_t bound, bool splitCr)
    : file_(file), chunk_(chunk), chunkSize_(chunkSize), bound_(bound), splitCr_(splitCr) {}

bool LineReader::fill() {
    fileOffset_ += have_;
    pos_ = have_ = 0;
    size_t got = 0;
    Status s = file_.read(chunk_, chunkSize_, &got);
    if (!s.ok()) {
        status_ = std::move(s);
        return false;
    }
    if (got == 0) {
        eof_ = true;
    } else {
        have_ = std::min(got, chunkSize_);
    }
    return true;
}

void LineReader::appendPart(const char* bytes, size_t n) {
    partLength_ += n;
    if (line_.size() >= bound_) return;
    const size_t take = std::min(n, bound_ - line_.size());
    const size_t needed = line_.size() + take;
    if (needed > line_.capacity()) {
        // Grown by doubling up to the bound, and to exactly the bound at the last step
        // (the string's own growth could take it to twice the bound).
        const size_t wanted = std::min(bound_, std::max(needed, 2 * line_.capacity()));
        std::string grown;
        grown.reserve(wanted);
        grown.assign(line_);
        line_.swap(grown);
    }
    line_.append(bytes, take);
}

bool LineReader::next(Line* line) {
    if (!status_.ok()) return false;
    if (partLength_ == 0 && !partCr_) line_.clear();

    // Hands over the line in hand whose last bytes are chunk_[pos_, contentEnd); the
    // next line starts at chunk_[nextPos].
    const auto deliver = [&](size_t contentEnd, size_t nextPos, LineEnd end) {
        const size_t n = contentEnd - pos_;
        if (partLength_ == 0) {
            line->text = std::string_view(chunk_ + pos_, std::min(n, bound_));
            line->length = n;
        } else {
            appendPart(chunk_ + pos_, n);
            line->text = line_;
            line->length = partLength_;
        }
        line->number = ++number_;
        line->offset = lineStart_;
        line->end = end;
        pos_ = nextPos;
        lineStart_ = fileOffset_ + nextPos;
        partLength_ = 0;
        partCr_ = false;
        return true;
    };

    for (;;) {
        if (pos_ == have_) {
            if (eof_) {
                if (partLength_ == 0 && !partCr_) return false;
                LineEnd end = LineEnd::none;
                if (partCr_) {
                    if (splitCr_) {
                        end = LineEnd::cr;
                    } else {
                        appendPart("\r", 1);
                    }
                    partCr_ = false;
                }
                line->text = line_;
                line->length = partLength_;
                line->number = ++number_;
                line->offset = lineStart_;
                line->end = end;
                lineStart_ += partLength_ + (end == LineEnd::cr ? 1 : 0);
                partLength_ = 0;
                return true;
            }
            if (!fill()) return false;
            continue;
        }

        if (partCr_) {
            // The chunk before ended in a CR: this byte says what it was.
            partCr_ = false;
            if (chunk_[pos_] == '\n') return deliver(pos_, pos_ + 1, LineEnd::crlf);
            if (splitCr_) return deliver(pos_, pos_, LineEnd::cr);
            appendPart("\r", 1);
        }

        const char* begin = chunk_ + pos_;
        const char* limit = chunk_ + have_;
        const char* p = begin;
        if (splitCr_) {
            while (p < limit && *p != '\n' && *p != '\r') ++p;
        } else {
            p = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(limit - begin)));
            if (p == nullptr) p = limit;
        }
        const size_t at = static_cast<size_t>(p - chunk_);

        if (p == limit) {
            // No line end in this chunk: keep the piece (a CR at its end is held back
            // until the next byte says whether it starts CR LF).
            size_t end = have_;
            if (end > pos_ && chunk_[end - 1] == '\r') {
                --end;
                partCr_ = true;
            }
            appendPart(chunk_ + pos_, end - pos_);
            pos_ = have_;
            continue;
        }
        if (*p == '\n') {
            if (at > pos_ && chunk_[at - 1] == '\r') return deliver(at - 1, at + 1, LineEnd::crlf);
            return deliver(at, at + 1, LineEnd::lf);
        }
        // A CR with splitCr.
        if (at + 1 < have_) {
            if (chunk_[at + 1] == '\n') return deliver(at, at + 2, LineEnd::crlf);
            return deliver(at, at + 1, LineEnd::cr);
        }
        appendPart(chunk_ + pos_, at - pos_);
        partCr_ = true;
        pos_ = have_;
    }
}

}  // namespace tools
}  // namespace brindlow
