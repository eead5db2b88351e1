// The vocabulary of the rules engine: sides, piece kinds, squares, moves and the records the
// game table keeps. Everything here is a plain value; grids are 9 x 10 arrays indexed [x][y].
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace XQ {

// Board size: files x run 0..maxX-1, ranks y run 0..maxY-1.
inline constexpr int maxX = 9;
inline constexpr int maxY = 10;

// Numeric values are stored in level files and used in arithmetic: never renumber.
enum class Player : int32_t { RED = 0, BLACK = 1, NONE = 2 };

enum class ChessName : int32_t {
    BING = 0,
    PAO = 1,
    CHE = 2,
    MA = 3,
    XIANG = 4,
    SHI = 5,
    JIANG = 6,
    NONE = 7
};

// Member names as text ("RED", "JIANG"); level files and sprite names use them.
const char* ToString(Player p);
const char* ToString(ChessName n);
// The same in lower case ("red", "jiang"), as level files, sprite names and node names use them.
std::string LowerName(Player p);
std::string LowerName(ChessName n);
// The kind a member name stands for, in any letter case; nullopt for anything else (NONE too).
std::optional<ChessName> ChessNameOf(std::string_view name);

// A square or a vector between squares. A new coordinate lies off the board.
struct BoardCoord {
    int32_t x = -1;
    int32_t y = -1;

    constexpr BoardCoord() = default;
    constexpr BoardCoord(int32_t x_, int32_t y_) : x(x_), y(y_) {}

    constexpr BoardCoord operator+(BoardCoord c) const { return {x + c.x, y + c.y}; }
    constexpr BoardCoord operator-(BoardCoord c) const { return {x - c.x, y - c.y}; }
    constexpr BoardCoord operator*(int step) const { return {x * step, y * step}; }
    constexpr bool operator==(const BoardCoord&) const = default;

    // Exactly one component is zero: a rank or file direction.
    constexpr bool IsLine() const { return (x == 0) != (y == 0); }
    // A diagonal: not (0, 0) and |x| == |y|.
    constexpr bool IsCurve() const {
        return !(x == 0 && y == 0) && (x < 0 ? -x : x) == (y < 0 ? -y : y);
    }
    constexpr BoardCoord Direction() const { return {(x > 0) - (x < 0), (y > 0) - (y < 0)}; }
    // Steps along a line or diagonal.
    constexpr int GetLength() const { return x != 0 ? (x < 0 ? -x : x) : (y < 0 ? -y : y); }
    std::string ToString() const;
};

// The content of one square. `state` is the table's captured flag; the engine never reads it.
struct ChessInfo {
    int32_t state = 1;
    ChessName name = ChessName::NONE;
    Player color = Player::RED;
    BoardCoord coordinate;

    // Same piece and coordinate; a copy is always on the board (state 1).
    ChessInfo Copy() const {
        ChessInfo c;
        c.name = name;
        c.color = color;
        c.coordinate = coordinate;
        return c;
    }
    ChessInfo& SetBoardCoord(BoardCoord bc) {
        coordinate = bc;
        return *this;
    }
    bool IsEmpty() const { return color == Player::NONE; }
    std::string ToString() const;
};

// One move. It holds its own coordinates, so later changes to the inputs never reach it.
struct BoardCoordMove {
    BoardCoord state_old;
    BoardCoord state_new;

    constexpr BoardCoordMove() = default;
    constexpr BoardCoordMove(BoardCoord o, BoardCoord n) : state_old(o), state_new(n) {}
    constexpr bool operator==(const BoardCoordMove&) const = default;

    BoardCoordMove Copy() const { return *this; }
    std::string ToString() const;
};

// The piece grid: one record per square, the record at [x][y] has coordinate (x, y).
using ChessGrid = std::array<std::array<ChessInfo, maxY>, maxX>;
// The territory map: for every square, the side whose half it lies in.
using BoardMap = std::array<std::array<Player, maxY>, maxX>;
using MoveList = std::vector<BoardCoordMove>;

// One side of an undo record kept by the game model. `chess` is left for a piece view; the
// model leaves it empty (the table finds its pieces by square) and the engine never looks at it.
struct StepRecordInfo {
    Player color = Player::NONE;
    void* chess = nullptr;
    ChessInfo state_old;
    ChessInfo state_new;
};

struct StepRecord {
    StepRecordInfo activer;
    StepRecordInfo passiver;
};

// What a move achieved: Kill means the side that moved has won.
struct EffectInfo {
    bool Kill = false;
    std::vector<std::string> list;
};

// A list with a fixed capacity, for the engine's short lists: no heap, copied as a value.
template <class T, int N>
class FixedList {
public:
    static constexpr int CAPACITY = N;
    void push_back(const T& v) { items_[size_++] = v; }
    int size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() { size_ = 0; }
    const T& operator[](int i) const { return items_[i]; }
    T& operator[](int i) { return items_[i]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + size_; }

private:
    std::array<T, N> items_{};
    int size_ = 0;
};

// The records of one side's pieces of one kind, in scan order: at most 5 of a kind.
using PieceList = FixedList<ChessInfo*, 5>;
// Candidate squares of one piece: a chariot or cannon has the most, 8 on its rank + 9 on its file.
using CoordList = FixedList<BoardCoord, 17>;

}  // namespace XQ
