#include "account/account_list.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qinglan {
namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Offset of the first one-byte character c at or after from (a character start), or npos.
std::size_t NextChar(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return npos;
  const Pos at = FindText(text, std::string_view(&c, 1), static_cast<Pos>(from) + 1);
  return at == -1 ? npos : static_cast<std::size_t>(at - 1);
}

// The character at offset i (a character start) as one number: a byte below 0x80, or a high byte
// that ends the text, as itself; a two-byte character as lead * 256 + trail.
struct Char {
  std::uint32_t code;
  std::size_t size;
};
Char CharAt(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead >= 0x80 && i + 1 < text.size()) {
    return {static_cast<std::uint32_t>(lead) << 8 | static_cast<unsigned char>(text[i + 1]), 2};
  }
  return {lead, 1};
}

// The first place of each of a set of names in the text, all found in one pass (Aho-Corasick). It
// steps by characters, as the text searches do, so a name is never found starting on a trail byte.
class FirstPlaces {
 public:
  // total_bytes: at least the bytes of all names that will be added.
  explicit FirstPlaces(std::size_t total_bytes) : root_blocks_(2 * 256, kNone) {
    root_block_.fill(0);
    root_block_[0] = 1;
    std::size_t capacity = 16;
    while (capacity < 2 * total_bytes) capacity *= 2;
    edge_keys_.assign(capacity, kNoKey);
    edge_children_.resize(capacity);
    while ((std::size_t{1} << (64 - shift_)) < capacity) --shift_;
    NewNode(0, 0, 0);
  }

  // Adds text[begin, end), whole characters of text, not empty; gives its number. The same name
  // twice gets the same number.
  std::uint32_t Add(std::string_view text, std::size_t begin, std::size_t end) {
    std::uint32_t node = 0;
    for (std::size_t i = begin; i < end;) {
      const Char c = CharAt(text, i);
      std::uint32_t child = Child(node, c.code);
      if (child == kNone) {
        child = NewNode(node, c.code, depth_[node] + 1);
        SetChild(node, c.code, child);
      }
      node = child;
      i += c.size;
    }
    if (name_at_[node] == kNone) {
      name_at_[node] = static_cast<std::uint32_t>(name_bytes_.size());
      name_bytes_.push_back(end - begin);
    }
    return name_at_[node];
  }

  // The offset where each name first occurs in text, by number; npos for one that does not.
  std::vector<std::size_t> Find(std::string_view text) {
    LinkFallbacks();
    std::vector<std::size_t> first(name_bytes_.size(), npos);
    std::vector<bool> seen(depth_.size(), false);
    std::size_t left = name_bytes_.size();
    std::uint32_t state = 0;
    for (std::size_t i = 0; i < text.size() && left > 0;) {
      const Char c = CharAt(text, i);
      i += c.size;
      for (;;) {
        const std::uint32_t next = Child(state, c.code);
        if (next != kNone) {
          state = next;
          break;
        }
        if (state == 0) break;
        state = fallback_[state];
      }
      // Every name that ends here is on the fallback chain of the state. A node seen before was
      // seen with its whole chain, so this stops there: each node is marked once.
      for (std::uint32_t u = state; u != 0 && !seen[u]; u = fallback_[u]) {
        seen[u] = true;
        if (name_at_[u] != kNone) {
          first[name_at_[u]] = i - name_bytes_[name_at_[u]];
          --left;
        }
      }
    }
    return first;
  }

 private:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  std::uint32_t NewNode(std::uint32_t parent, std::uint32_t code, std::uint32_t depth) {
    parent_.push_back(parent);
    code_.push_back(code);
    depth_.push_back(depth);
    name_at_.push_back(kNone);
    return static_cast<std::uint32_t>(depth_.size() - 1);
  }

  std::size_t Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> shift_);
  }
  std::size_t RootSlot(std::uint32_t code) const {
    return std::size_t{root_block_[code >> 8]} * 256 + (code & 0xFF);
  }
  std::uint32_t Child(std::uint32_t node, std::uint32_t code) const {
    if (node == 0) return root_blocks_[RootSlot(code)];
    const std::uint64_t key = std::uint64_t{node} << 32 | code;
    for (std::size_t s = Slot(key);; s = (s + 1) & (edge_keys_.size() - 1)) {
      if (edge_keys_[s] == key) return edge_children_[s];
      if (edge_keys_[s] == kNoKey) return kNone;
    }
  }
  void SetChild(std::uint32_t node, std::uint32_t code, std::uint32_t child) {
    if (node == 0) {
      if (root_block_[code >> 8] == 0) {
        root_block_[code >> 8] = static_cast<std::uint32_t>(root_blocks_.size() / 256);
        root_blocks_.resize(root_blocks_.size() + 256, kNone);
      }
      root_blocks_[RootSlot(code)] = child;
      return;
    }
    const std::uint64_t key = std::uint64_t{node} << 32 | code;
    std::size_t s = Slot(key);
    while (edge_keys_[s] != kNoKey) s = (s + 1) & (edge_keys_.size() - 1);
    edge_keys_[s] = key;
    edge_children_[s] = child;
  }

  // Each node's fallback: the node of its longest proper suffix in the trie. Shallower nodes first,
  // so a fallback's own fallback is ready when it is needed.
  void LinkFallbacks() {
    const std::size_t nodes = depth_.size();
    std::vector<std::uint32_t> order(nodes);
    std::vector<std::uint32_t> at_depth;
    for (std::uint32_t d : depth_) {
      if (d >= at_depth.size()) at_depth.resize(d + 1, 0);
      ++at_depth[d];
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& n : at_depth) sum += std::exchange(n, sum);
    for (std::uint32_t u = 0; u < nodes; ++u) order[at_depth[depth_[u]]++] = u;

    fallback_.assign(nodes, 0);
    for (const std::uint32_t u : order) {
      if (u == 0 || parent_[u] == 0) continue;
      std::uint32_t f = fallback_[parent_[u]];
      for (;;) {
        const std::uint32_t next = Child(f, code_[u]);
        if (next != kNone) {
          fallback_[u] = next;
          break;
        }
        if (f == 0) break;
        f = fallback_[f];
      }
    }
  }

  // The root's children by character, for speed: a block of 256 per lead byte that starts a name,
  // found through root_block_ (block 0 holds no child, block 1 the one-byte characters), so that
  // a small file does not pay for a table of every two-byte character.
  std::array<std::uint32_t, 256> root_block_;
  std::vector<std::uint32_t> root_blocks_;
  std::vector<std::uint64_t> edge_keys_;  // the other nodes' children: node << 32 | character
  std::vector<std::uint32_t> edge_children_;
  int shift_ = 63;
  std::vector<std::uint32_t> parent_;
  std::vector<std::uint32_t> code_;
  std::vector<std::uint32_t> depth_;
  std::vector<std::uint32_t> name_at_;  // the name ending at a node, or kNone
  std::vector<std::size_t> name_bytes_;
  std::vector<std::uint32_t> fallback_;
};

struct Bracket {
  std::size_t open;   // offset of the "["
  std::size_t close;  // offset of the first "]" behind it, or npos
};

}  // namespace

AccountList ListAccountNames(std::string_view text, std::size_t max_names, std::size_t max_bytes) {
  AccountList list;

  // One name per "]"; counting one past the bound is enough to know the list is cut.
  std::size_t steps = 0;
  for (std::size_t at = NextChar(text, ']', 0); at != npos && steps <= max_names;
       at = NextChar(text, ']', at + 1)) {
    ++steps;
  }

  // A step goes to the first "[" at or after the place where the previous name first occurs, which
  // is at the latest just behind the "[" that name came from: each step moves at most one "["
  // further. So the k-th name comes from one of the first k "[", and only the first max_names of
  // them matter.
  std::vector<Bracket> brackets;
  std::size_t open = NextChar(text, '[', 0);
  for (; open != npos && brackets.size() < max_names; open = NextChar(text, '[', open + 1)) {
    // A "[" before the previous one's "]" shares it: no "]" lies between.
    const bool shared = !brackets.empty() && (brackets.back().close == npos || brackets.back().close > open);
    brackets.push_back({open, shared ? brackets.back().close : NextChar(text, ']', open + 1)});
  }
  const bool more_brackets = open != npos;
  const auto name_at = [&](std::size_t b) {
    const Bracket& k = brackets[b];
    return k.close == npos ? std::string_view() : text.substr(k.open + 1, k.close - k.open - 1);
  };

  // To reach the k-th "[" the walk lists the names of all the earlier ones first, so a name whose
  // "[" comes after more than max_bytes of names is never listed, nor looked for.
  std::size_t reachable = 0;
  std::size_t reachable_bytes = 0;
  while (reachable < brackets.size() && name_at(reachable).size() <= max_bytes - reachable_bytes) {
    reachable_bytes += name_at(reachable).size();
    ++reachable;
  }
  FirstPlaces places(reachable_bytes);
  std::vector<std::uint32_t> name_number(brackets.size(), kNone);
  for (std::size_t b = 0; b < reachable; ++b) {
    if (!name_at(b).empty()) name_number[b] = places.Add(text, brackets[b].open + 1, brackets[b].close);
  }
  const std::vector<std::size_t> first = places.Find(text);

  std::size_t bytes = 0;
  std::size_t previous = npos;  // the "[" of the previous name; npos before the first and after an empty one
  for (std::size_t step = 0; step < steps; ++step) {
    if (step == max_names) {
      list.cut = true;
      break;
    }
    std::size_t from = 0;
    if (previous != npos) {
      // Always found: the name was listed, so it was within reach, and it occurs where it came from.
      if (name_number[previous] == kNone || first[name_number[previous]] == npos) {
        list.cut = true;
        break;
      }
      from = first[name_number[previous]];
    }
    const auto next = std::lower_bound(brackets.begin(), brackets.end(), from,
                                       [](const Bracket& k, std::size_t at) { return k.open < at; });
    std::string_view name;
    std::size_t here = npos;
    if (next != brackets.end()) {
      here = static_cast<std::size_t>(next - brackets.begin());
      name = name_at(here);
    } else if (more_brackets) {  // beyond the "[" kept; cannot happen, see above
      list.cut = true;
      break;
    }
    if (name.size() > max_bytes - bytes) {
      list.cut = true;
      break;
    }
    bytes += name.size();
    list.names.emplace_back(name);
    previous = name.empty() ? npos : here;
  }
  return list;
}

}  // namespace qinglan
