#pragma once

// The desktop of the read and capture benchmarks, written as a scene file: a mail application on a
// 1440 x 900 Retina display whose one window holds about 4000 accessibility elements in the mix a
// real one shows — a toolbar, a sidebar outline and a message table of which only the visible rows
// are read, and a message view whose quoted replies nest 32 levels deep, each with paragraphs,
// links, lists, headings, images and now and then a form — and a photo viewer in front of it whose
// picture (deterministic noise) stands in for content that compresses badly.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

#include "protocol/json.h"

namespace quorl::bench {

inline constexpr const char* mailApp = "com.example.Mail";
inline constexpr const char* photoApp = "com.example.Preview";
// The scene's id of the mail window, which names its AXWindow element.
inline constexpr const char* mailWindow = "mail-window";
// The elements a read of the mail window takes in, the window itself included: just below the
// read's node budget of 4000, so that nothing is cut.
inline constexpr int64_t mailElements = 3990;

// Deterministic choices, so that every run builds the same window.
class Choices {
 public:
  uint32_t next(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }
  template <class T, size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next(N)];
  }

 private:
  uint32_t state_ = 2025;
};

inline const std::string people[] = {
    "Zo\u00EB Martin", "Ana L\u00F3pez", "\u674E\u5C0F\u9F8D", "Jonas M\u00FCller",
    "Priya Patel", "\u00C9mile Dubois", "Sam O'Neil", "Fatima Al-Sayed",
};
inline const std::string sentences[] = {
    "Thanks for the update \u2014 I've added the numbers to the shared sheet.",
    "K\u00F6nnen wir das Treffen auf Donnerstag verschieben?",
    "The offsite is at H\u00F4tel du Lac, 12 rue de la Gare, Annecy.",
    "\u4F1A\u8B70\u306E\u8CC7\u6599\u3092\u6DFB\u4ED8\u3057\u307E\u3057\u305F\u3002\u3054\u78BA\u8A8D\u304F\u3060\u3055\u3044\u3002",
    "Please bring your laptop \U0001F4BB and a charger.",
    "Budget: \u20AC4,200 for travel, \u20AC1,150 for food, and a little for the boat trip.",
    "Let me know by Friday if the dates work for you.",
    "I can't make the 9:30 slot; anything after 11 works.",
    "Agenda attached, see section 3 for the workshop plan and the list of speakers.",
    "\u00C7a marche pour moi, \u00E0 jeudi\u00A0!",
};
inline const std::string subjects[] = {
    "Re: Offsite planning", "Invoice #48213", "Lunch on Friday? \U0001F363", "Quarterly report \u2014 draft 3",
    "Your order has shipped", "Re: Re: Budget 2025", "Team photo \U0001F4F8", "Reminder: dentist at 10:00",
};
inline const std::string mailboxes[] = {
    "Inbox", "Drafts", "Sent", "Junk", "Trash", "Archive", "Receipts 2024",
    "Projets \u2014 \u00E9t\u00E9", "\u65C5\u884C", "Newsletters", "Family", "Work",
};

// Builds the mail window's element tree top-down, laying elements out as it goes, and counts the
// elements a read takes in (rows scrolled out of their table are not).
class MailWindowBuilder {
 public:
  JSON window() {
    JSON::Array children;
    children.push_back(toolbar());
    JSON split = node("AXSplitGroup", 0, 52, 1440, 823);
    JSON::Array panes;
    panes.push_back(sidebar());
    panes.push_back(messageList());
    panes.push_back(messageView());
    children.push_back(withChildren(std::move(split), std::move(panes)));
    return JSON::object({{"id", mailWindow},
                         {"app", mailApp},
                         {"title", "Inbox \u2014 Re: Offsite planning"},
                         {"bounds", JSON::array({0, 25, 1440, 875})},
                         {"fill", "#f5f5f7"},
                         {"children", JSON(std::move(children))}});
  }

 private:
  static constexpr int replyLevels = 32;
  // The most elements one content block of a reply adds.
  static constexpr int64_t largestBlock = 20;
  static constexpr double viewHeight = 875;  // the window's height: rows below it are scrolled out

  // Frames are relative to the window's top left.
  JSON node(const char* role, double x, double y, double width, double height) {
    ++counted_;
    return JSON::object({{"role", role}, {"frame", JSON::array({x, y, width, height})}});
  }
  static JSON withChildren(JSON parent, JSON::Array children) {
    parent.set("children", JSON(std::move(children)));
    return parent;
  }
  JSON text(const std::string& value, double x, double y, double width) {
    return node("AXStaticText", x, y, width, 18).set("value", value);
  }

  JSON toolbar() {
    JSON::Array items;
    const char* buttons[] = {"Get Mail", "New Message", "Reply", "Reply All", "Forward", "Archive",
                             "Delete", "Junk", "Move", "Flag", "Mute", "Print"};
    double x = 10;
    for (const char* title : buttons) {
      items.push_back(node("AXButton", x, 10, 64, 32).set("title", title));
      x += 70;
    }
    items.push_back(node("AXPopUpButton", x, 10, 110, 32).set("title", "Sort by").set("value", "Date"));
    items.push_back(node("AXCheckBox", x + 120, 16, 110, 20).set("title", "Unread only").set("value", 0));
    items.push_back(node("AXTextField", 1180, 12, 240, 28)
                        .set("subrole", "AXSearchField")
                        .set("placeholder", "Search")
                        .set("value", "invoice"));
    return withChildren(node("AXToolbar", 0, 0, 1440, 52), std::move(items));
  }

  // Builds one row of a table or outline; a row below the visible area is left out of the count,
  // as the read leaves it out.
  template <class Build>
  JSON row(double y, Build build) {
    const int64_t before = counted_;
    JSON built = build();
    if (y >= viewHeight) counted_ = before;
    return built;
  }

  JSON sidebar() {
    JSON::Array rows;
    for (int i = 0; i < 80; ++i) {
      const double y = 52 + i * 22;
      rows.push_back(row(y, [&] {
        const bool account = i % 12 == 0;
        JSON::Array cell{node("AXImage", 8, y + 3, 16, 16).set("description", account ? "account" : "folder"),
                         text(mailboxes[i % std::size(mailboxes)], 30, y + 2, 140)};
        if (i % 5 == 1) cell.push_back(text(std::to_string(i * 7 % 40 + 1), 180, y + 2, 30));
        JSON line = node("AXRow", 0, y, 220, 22).set("subrole", "AXOutlineRow");
        if (account) line.set("expanded", true);
        if (i == 1) line.set("selected", true);
        return withChildren(std::move(line),
                            {withChildren(node("AXCell", 0, y, 220, 22), std::move(cell))});
      }));
    }
    JSON outline = withChildren(node("AXOutline", 0, 52, 220, 823).set("description", "Mailboxes"), std::move(rows));
    return withChildren(node("AXScrollArea", 0, 52, 220, 823), {std::move(outline), scrollBar(212, 52, 823)});
  }

  JSON scrollBar(double x, double y, double height) {
    return withChildren(node("AXScrollBar", x, y, 8, height), {node("AXValueIndicator", x, y, 8, 40)});
  }

  JSON messageList() {
    JSON::Array headers;
    const char* columns[] = {"Read", "From", "Subject", "Date", "Attachments"};
    const double widths[] = {40, 150, 330, 120, 60};
    double x = 220;
    for (size_t i = 0; i < std::size(columns); ++i) {
      headers.push_back(node("AXButton", x, 52, widths[i], 24).set("title", columns[i]));
      x += widths[i];
    }
    JSON::Array rows;
    for (int i = 0; i < 1000; ++i) {
      const double y = 76 + i * 26;
      rows.push_back(row(y, [&] {
        JSON::Array cells;
        double left = 220;
        auto cell = [&](size_t column, JSON content) {
          cells.push_back(withChildren(node("AXCell", left, y, widths[column], 26), {std::move(content)}));
          left += widths[column];
        };
        cell(0, node("AXCheckBox", left + 12, y + 5, 16, 16).set("title", "Read").set("value", i % 3 == 0 ? 0 : 1));
        cell(1, text(choices_.pick(people), left + 4, y + 4, 142));
        cell(2, text(choices_.pick(subjects), left + 4, y + 4, 322));
        cell(3, text(std::to_string(i % 28 + 1) + " Mar 2025, " + std::to_string(8 + i % 11) + ":" +
                         std::to_string(10 + i % 50),
                     left + 4, y + 4, 112));
        cell(4, i % 3 == 0 ? node("AXButton", left + 20, y + 5, 16, 16).set("description", "Attachment")
                           : node("AXImage", left + 20, y + 5, 16, 16).set("description", "No attachment"));
        JSON line = node("AXRow", 220, y, 700, 26);
        if (i == 2) line.set("selected", true);
        return withChildren(std::move(line), std::move(cells));
      }));
    }
    JSON table = withChildren(node("AXTable", 220, 76, 700, 799).set("description", "Messages"), std::move(rows));
    return withChildren(node("AXScrollArea", 220, 52, 700, 823),
                        {withChildren(node("AXGroup", 220, 52, 700, 24), std::move(headers)), std::move(table),
                         scrollBar(912, 76, 799)});
  }

  JSON messageView() {
    JSON area = node("AXScrollArea", 920, 52, 520, 823);
    JSON page = node("AXWebArea", 920, 52, 520, 823).set("title", "Re: Offsite planning");
    y_ = 60;
    JSON::Array content;
    for (const char* label : {"From: Zo\u00EB Martin", "To: Team", "Subject: Re: Offsite planning", "Date: 4 Mar 2025"}) {
      content.push_back(text(label, 930, y_, 500));
      y_ += 20;
    }
    content.push_back(reply(1, 930, 500));
    return withChildren(std::move(area), {withChildren(std::move(page), std::move(content))});
  }

  // One reply: a header, then content blocks until its share of what is left of the element count
  // is spent, then the reply it quotes, one level deeper and a little indented.
  JSON reply(int level, double x, double width) {
    const double top = y_;
    JSON quote = node("AXGroup", x, top, width, 0);
    JSON::Array content;
    const std::string& author = choices_.pick(people);
    content.push_back(withChildren(node("AXGroup", x, y_, width, 20),
                                   {text("On " + std::to_string(level % 28 + 1) + " Mar 2025, " + author + " wrote:",
                                         x, y_, width - 120),
                                    node("AXLink", x + width - 110, y_, 60, 18).set("title", "reply"),
                                    node("AXButton", x + width - 40, y_, 40, 18).set("title", "Details")}));
    y_ += 24;
    const int64_t levelsLeft = replyLevels - level + 1;
    const int64_t end = counted_ + (mailElements - counted_) / levelsLeft;
    while (counted_ + largestBlock <= end) content.push_back(block(x, width));
    while (counted_ < end) {
      content.push_back(text(choices_.pick(sentences), x, y_, width));
      y_ += 20;
    }
    if (level < replyLevels) content.push_back(reply(level + 1, x + 8, width - 8));
    quote.set("frame", JSON::array({x, top, width, y_ - top}));
    return withChildren(std::move(quote), std::move(content));
  }

  JSON block(double x, double width) {
    const uint32_t kind = choices_.next(20);
    if (kind < 10) return paragraph(x, width);
    if (kind < 13) {
      JSON heading = node("AXHeading", x, y_, width, 24).set("value", choices_.pick(subjects));
      y_ += 28;
      return heading;
    }
    if (kind < 15) {
      JSON image = node("AXImage", x, y_, width, 160).set("description", "IMG_" + std::to_string(2000 + kind) + ".jpg");
      y_ += 164;
      return image;
    }
    if (kind < 16) {
      JSON more = node("AXDisclosureTriangle", x, y_, 140, 18).set("title", "Show trimmed content").set("expanded", false);
      y_ += 22;
      return more;
    }
    if (kind < 18) return list(x, width);
    return form(x, width);
  }

  JSON paragraph(double x, double width) {
    const double top = y_;
    JSON group = node("AXGroup", x, top, width, 0);
    JSON::Array pieces;
    for (uint32_t i = 0, n = 1 + choices_.next(3); i < n; ++i) {
      pieces.push_back(text(choices_.pick(sentences), x, y_, width));
      y_ += 20;
    }
    if (choices_.next(3) == 0) {
      pieces.push_back(withChildren(node("AXLink", x, y_, 200, 18).set("description", "agenda.pdf"),
                                    {text("agenda.pdf", x, y_, 200)}));
      y_ += 20;
    }
    group.set("frame", JSON::array({x, top, width, y_ - top + 6}));
    y_ += 6;
    return withChildren(std::move(group), std::move(pieces));
  }

  JSON list(double x, double width) {
    const double top = y_;
    JSON items = node("AXList", x, top, width, 0);
    JSON::Array entries;
    for (int i = 0; i < 6; ++i) {
      JSON::Array entry{text(choices_.pick(sentences), x + 20, y_, width - 20)};
      if (i % 3 == 2) {
        entry.push_back(withChildren(node("AXLink", x + 20, y_ + 20, 160, 18).set("description", "details"),
                                     {text("details", x + 20, y_ + 20, 160)}));
      }
      const double height = i % 3 == 2 ? 40 : 20;
      entries.push_back(withChildren(node("AXGroup", x, y_, width, height), std::move(entry)));
      y_ += height;
    }
    items.set("frame", JSON::array({x, top, width, y_ - top}));
    y_ += 6;
    return withChildren(std::move(items), std::move(entries));
  }

  JSON form(double x, double width) {
    const double top = y_;
    const std::string& name = choices_.pick(people);
    JSON::Array radios;
    for (const char* day : {"Thursday", "Friday", "Saturday"}) {
      JSON radio = node("AXRadioButton", x + 120 + radios.size() * 90, top + 104, 86, 20).set("title", day);
      radio.set("value", radios.empty() ? 1 : 0);
      radios.push_back(std::move(radio));
    }
    JSON::Array fields{
        text("Name", x, top, 100),
        node("AXTextField", x + 110, top - 4, width - 120, 26).set("value", name),
        text("Email", x, top + 30, 100),
        node("AXTextField", x + 110, top + 26, width - 120, 26).set("value", "guest@example.com"),
        node("AXTextField", x + 110, top + 56, width - 120, 26)
            .set("subrole", "AXSecureTextField")
            .set("placeholder", "Password")
            .set("value", "hunter2"),
        node("AXCheckBox", x + 110, top + 84, 140, 20).set("title", "Bring a guest").set("value", choices_.next(2)),
        withChildren(node("AXRadioGroup", x + 110, top + 104, 280, 20).set("description", "Day"), std::move(radios)),
        node("AXPopUpButton", x + 110, top + 128, 160, 24).set("title", "Meal").set("value", "Vegetarian"),
        node("AXTextArea", x + 110, top + 156, width - 120, 60).set("value", "Allergies:\nnone, thanks"),
        node("AXButton", x + 110, top + 222, 80, 28).set("title", "Send"),
        node("AXButton", x + 200, top + 222, 80, 28).set("title", "Cancel").set("enabled", false),
    };
    y_ = top + 256;
    return withChildren(node("AXGroup", x, top, width, 256).set("description", "RSVP"), std::move(fields));
  }

  Choices choices_;
  int64_t counted_ = 1;  // the window itself
  double y_ = 0;         // where the next element of the message view goes
};

// The whole desktop: the mail window in front, the photo viewer's noisy window over part of it,
// and the Dock.
inline JSON mailScene() {
  JSON photo = JSON::object({{"id", "photo-window"},
                             {"app", photoApp},
                             {"title", "IMG_2041.jpg"},
                             {"bounds", JSON::array({760, 120, 640, 520})},
                             {"fill", "noise"},
                             {"children", JSON::array({JSON::object({{"role", "AXImage"},
                                                                     {"description", "IMG_2041.jpg"},
                                                                     {"frame", JSON::array({0, 28, 640, 492})}})})}});
  JSON dock = JSON::object({{"id", "dock"},
                            {"app", "com.example.Dock"},
                            {"subrole", "AXUnknown"},
                            {"bounds", JSON::array({300, 830, 840, 70})},
                            {"layer", 20},
                            {"fill", "#303030"}});
  return JSON::object({
      {"displays", JSON::array({JSON::object({{"id", 1}, {"frame", JSON::array({0, 0, 1440, 900})}, {"scale", 2}})})},
      {"apps", JSON::array({JSON::object({{"bundleId", mailApp}, {"name", "Mail"}, {"pid", 501}}),
                            JSON::object({{"bundleId", photoApp}, {"name", "Preview"}, {"pid", 502}}),
                            JSON::object({{"bundleId", "com.example.Dock"},
                                          {"name", "Dock"},
                                          {"pid", 300},
                                          {"policy", "accessory"}})})},
      {"windows", JSON::array({std::move(dock), std::move(photo), MailWindowBuilder().window()})},
      {"front", mailApp},
      {"hostName", "Bench Mac"},
  });
}

// The scene written to a fresh temporary folder, which goes when the process ends.
class MailSceneFile {
 public:
  static const std::string& path() {
    static const MailSceneFile file;
    return file.path_;
  }

 private:
  MailSceneFile() {
    std::string folder = (std::filesystem::temp_directory_path() / "quorl-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) throw std::runtime_error("cannot make a temporary folder");
    folder_ = folder;
    path_ = folder + "/mail.json";
    std::ofstream out(path_);
    out << mailScene().write();
    if (!out.flush()) throw std::runtime_error("cannot write " + path_);
  }
  ~MailSceneFile() { std::filesystem::remove_all(folder_); }

  std::string folder_;
  std::string path_;
};

}  // namespace quorl::bench
