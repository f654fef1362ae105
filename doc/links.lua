-- pandoc filter for the guides' HTML pages: a link to the other guide's
-- Markdown file (guide-technicien.md#...) leads to its HTML page.
function Link(link)
  link.target = link.target:gsub("^(guide%-[%w%-]+)%.md", "%1.html")
  return link
end
