/*
 * Builds reasons in two languages by filling numbered placeholders, and words system error numbers
 * through the same path. Each language is filled separately from the same parts, so its text may
 * order them differently or omit some.
 */
#include "platform/Reason.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Goes over `text` once and never rescans what it inserts, so a file name containing %1 stays
// intact. A placeholder without its part stays as written: %2 with one part gives index 1, not
// below size 1.
std::string Filled(std::string_view text, const std::vector<const std::string*>& parts) {
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // Wraps to a huge value when `next` is below '1'; the digit test rejects those.
        const std::size_t part = static_cast<std::size_t>(next - '1');
        if (text[i] == '%' && next >= '1' && next <= '9' && part < parts.size()) {
            filled += *parts[part];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

struct ChineseErrorText {
    int number;
    const char* text;
};

constexpr ChineseErrorText ChineseErrorTexts[] = {
    {ENOSPC, "设备上没有空间"},
#if defined(EDQUOT)  // not on Windows
    {EDQUOT, "超出磁盘配额"},
#endif
    {EFBIG, "文件过大"},
    {EPIPE, "管道已断开"},
    {EACCES, "权限不够"},
    {EPERM, "不允许的操作"},
    {ENOENT, "没有那个文件或目录"},
    {ENOTDIR, "路径中有一项不是目录"},
    {EISDIR, "是一个目录"},
    {EROFS, "只读文件系统"},
    {EIO, "输入/输出错误"},
    {ENXIO, "没有那个设备或地址"},
    {ENODEV, "没有那个设备"},
    {EBUSY, "设备或资源忙"},
    {EAGAIN, "资源暂时不可用"},
    {EINVAL, "无效的参数"},
    {EMFILE, "打开的文件过多"},
    {ENAMETOOLONG, "文件名过长"},
    {ELOOP, "符号链接的层数过多"},
    {ETXTBSY, "文本文件忙"},
};

}  // namespace

Reason Reason::Of(std::string_view english, std::string_view chinese,
                  std::initializer_list<Reason> parts) {
    // The pointers stay valid because the elements of `parts` outlive this call.
    std::vector<const std::string*> englishParts;
    std::vector<const std::string*> chineseParts;
    for (const Reason& part : parts) {
        englishParts.push_back(&part.english_);
        chineseParts.push_back(&part.chinese_);
    }
    Reason reason;
    reason.english_ = Filled(english, englishParts);
    reason.chinese_ = Filled(chinese, chineseParts);
    return reason;
}

Reason SystemError(int number) {
    // Copied at once, since a later strerror call may overwrite its buffer.
    const std::string english = std::strerror(number);
    for (const ChineseErrorText& known : ChineseErrorTexts) {
        if (known.number == number) {
            return Reason::Of(english, known.text);
        }
    }
    return Reason::Of(english, "系统错误 %1", {std::to_string(number)});
}

}  // namespace platform
