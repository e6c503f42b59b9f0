#include "skinui/CommonRect.h"

CommonRect::CommonRect(int nLeft, int nTop, int nRight, int nBottom)
    : m_rc{nLeft, nTop, nRight, nBottom}, m_rcSize{}
{
    Update();
}

CommonRect::CommonRect(const CommonRect& other) : m_rc(other.m_rc), m_rcSize{}
{
    Update();
}

CommonRect& CommonRect::operator=(const CommonRect& other)
{
    m_rc = other.m_rc;
    Update();
    return *this;
}

void CommonRect::Set(int nLeft, int nTop, int nRight, int nBottom)
{
    m_rc = {nLeft, nTop, nRight, nBottom};
    Update();
}

void CommonRect::Deflate(int n)
{
    m_rc.left = m_rc.left + n < 0 ? 0 : m_rc.left + n;
    m_rc.top = m_rc.top + n < 0 ? 0 : m_rc.top + n;
    m_rc.right -= n;
    m_rc.bottom -= n;
    Update();
}

void CommonRect::Inflate(int n)
{
    m_rc.left = m_rc.left - n < 0 ? 0 : m_rc.left - n;
    m_rc.top = m_rc.top - n < 0 ? 0 : m_rc.top - n;
    m_rc.right += n;
    m_rc.bottom += n;
    Update();
}

void CommonRect::Update()
{
    m_rcSize = {0, 0, m_rc.right - m_rc.left, m_rc.bottom - m_rc.top};
}
