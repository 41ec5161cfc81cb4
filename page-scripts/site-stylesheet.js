// Adds two stylesheets to every document: a content stylesheet that tidies a handful of known web
// applications (and hides the root scroll bar everywhere), and, for windows without a title bar, a
// top-spacing stylesheet that styles the drag strip (#tovi-top-dom) and, on a mac, moves site headers down
// out of the way of the window's traffic lights.
//
// Every site rule is anchored on markup that only its own site uses, so on any other page it matches
// nothing. The site rules are data tied to outside markup and will need care as those sites change.
(function () {
  'use strict';

  const CONTENT_STYLE_ID = 'tovi-content-style';
  const TOP_PADDING_STYLE_ID = 'tovi-top-padding-style';

  const EVERY_SITE_CSS = `
html::-webkit-scrollbar { display: none !important; }
html { scrollbar-width: none !important; }
.lang,
.copyright,
.c-swiper-container,
.download_entry,
.wwads-cn,
.adsbygoogle { display: none !important; }
`;

  const SITE_CSS = `
/* Discussion forum laid out as #Top, #Wrapper with #Rightbar, #Bottom. */
#Wrapper:has(#Rightbar) { background-color: #F8F8F8 !important; background-image: none !important; }
body:has(#Wrapper #Rightbar) #Bottom,
#Rightbar > .box:has(a[href^="/advertise"]),
#Rightbar > .box:has(#planes-rank),
#Rightbar > .sep20 + .box:has(.cell > a[href="/mission/daily"]),
body:has(#Wrapper #Rightbar) .compliance-notice { display: none !important; }
body:has(#Wrapper #Rightbar) #Top { border-bottom: none !important; }

/* Video-sharing site: the advertisement slot in the masthead. */
ytd-app #masthead-ad { display: none !important; }

/* Drawing-board application: the toolbar's action buttons (library, share, help). */
.excalidraw .App-toolbar-content .dropdown-menu-button ~ .ToolIcon,
.excalidraw .layer-ui__wrapper__top-right > .library-button,
.excalidraw .layer-ui__wrapper__footer-right .help-icon { display: none !important; }

/* First chat service: a fixed sidebar layout. */
.ds-sidebar a[href*="/follow"],
.ds-sidebar [class*="download-app"],
.ds-sidebar a[href^="mailto:"],
.ds-sidebar .ds-menu__footer,
.ds-sidebar .ds-menu__section--promo,
.ds-sidebar .ds-menu__section--community { display: none !important; }
.ds-layout > .ds-main { width: 100% !important; max-width: 1000px !important; }
.ds-layout > .ds-sidebar { min-width: 260px !important; }

/* Second chat service: conversation threads and a message composer. */
[data-message-author-role] .markdown,
[data-message-author-role] .whitespace-pre-wrap { word-break: break-all; }
[data-testid="composer-upgrade-badge"],
form:has(#prompt-textarea) ~ .composer-footer-notice,
#thread-bottom .text-token-text-secondary.text-center { display: none !important; }
#thread-bottom-container [data-testid="disclaimer"] { visibility: hidden !important; }
nav[aria-label="Chat history"] { width: 100% !important; }
@media (min-width: 1280px) {
  [data-testid^="conversation-turn-"] > div,
  #thread-bottom form:has(#prompt-textarea) { max-width: 48rem !important; width: 48rem !important; }
}
[data-message-author-role] .markdown ol > li > p { display: inline; }
#thread [data-testid="scroll-to-bottom-button"] { transform: translate(10px, 20px); }
#stage-slideover-sidebar { padding-top: 16px !important; }
#page-header:has(~ main #thread) { padding-top: 36px !important; }

/* Site with generated class names: hashed module classes that keep a readable prefix. */
[class^="AppShell_promoBanner__"],
[class^="AppShell_installPrompt__"],
[class^="Footer_legalLinks__"] { display: none !important; }
[class^="AppShell_content__"] { padding-top: 34px !important; }
[class^="AppShell_sidePanel__"] { padding-top: 48px !important; }

/* Sites built on a UI component kit: keep kit headings, stacks and dialog headers off the top edge. */
.chakra-heading.chakra-heading,
.chakra-stack.chakra-stack,
.chakra-modal__header { padding-top: 10px !important; }

/* Microblogging service; its header is recognised by its home tab. */
[data-testid="cellInnerDiv"]:has([data-testid="placementTracking"]),
[data-testid="primaryColumn"] [data-testid="tweet"]:has(path[d^="M19.498 3h-15c"]),
a[data-testid="AppTabBar_More_Menu"] ~ a[href$="/i/premium_sign_up"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/lists"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/i/birdwatch"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/communities"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/i/premium_sign_up"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/i/verified-choose"],
header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/i/verified-orgs-signup"],
[data-testid="sidebarColumn"] [data-testid="super-upsell-UpsellCardRenderProperties"] { display: none !important; }
[data-testid="DMDrawer"],
[data-testid="chat-drawer-root"],
[data-testid="GrokDrawer"] { visibility: hidden !important; }
[data-testid="sidebarColumn"] { width: 0 !important; min-width: 0 !important; overflow: visible !important; }
[data-testid="primaryColumn"] [data-testid="card.wrapper"] { max-width: 100% !important; overflow: hidden; }
@media (min-width: 1000px) {
  main[role="main"]:has([data-testid="primaryColumn"]) > div { justify-content: center !important; }
  [data-testid="primaryColumn"] { width: 700px !important; max-width: 700px !important; margin: 0 auto !important; }
  header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) { position: fixed !important; left: 0 !important; top: 0 !important; }
  header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) nav[role="navigation"] [dir="ltr"] { opacity: 0; transition: opacity 0.5s; }
  header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) nav[role="navigation"]:hover [dir="ltr"] { opacity: 1; }
  header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) nav[role="navigation"]:hover { backdrop-filter: blur(12px); }
  [data-testid="SideNav_AccountSwitcher_Button"] { position: fixed !important; left: 12px !important; bottom: 12px !important; }
  [data-testid="SideNav_NewTweet_Button"],
  header[role="banner"]:has([data-testid="AppTabBar_Home_Link"]) a[href$="/i/premium_sign_up"] { display: none !important; }
  [data-testid="sidebarColumn"] form[role="search"] {
    position: fixed !important; top: 12px !important; right: 16px !important; width: 182px !important;
    transition: width 0.3s; z-index: 10;
  }
}
@media (min-width: 1000px) and (max-width: 1264px) {
  [data-testid="sidebarColumn"] form[role="search"]:focus-within { width: 280px !important; }
}
@media (min-width: 1265px) {
  [data-testid="sidebarColumn"] form[role="search"]:focus-within { width: 374px !important; }
  [data-testid="sidebarColumn"] [data-testid="searchFiltersAnchor"] {
    position: fixed !important; top: 64px !important; right: 16px !important; width: 240px !important;
  }
}

/* Further sites: a code-hosting site's app header, side navigation and footers, and its docs pages. */
.AppHeader-user .AppHeader-avatar { opacity: 0; transition: opacity 0.3s; }
.AppHeader-user:hover .AppHeader-avatar { opacity: 1; }
.AppHeader-globalBar .AppHeader-menu-more,
.AppHeader-globalBar details.AppHeader-dropdown,
.SideNav .SideNav-item[href$="/marketplace"],
.SideNav .SideNav-divider,
body:has(.AppHeader-globalBar) footer.footer-site,
body:has(.HeaderMktg) footer.footer-mktg { display: none !important; }
nav.DocsNavPanel { top: 164px !important; }
.AppHeader-globalBar { padding-top: 35px !important; }
header.HeaderMktg { top: 15px !important; }
`;

  // Mac only: headers moved down so that the window controls, drawn over the page, do not cover them.
  const MAC_SITE_SPACING_CSS = `
/* Audio streaming service. */
.Root__nav-bar nav[aria-label="Main"] { padding-top: 20px !important; }

/* Video-sharing site. */
ytd-app #masthead-container #masthead { padding-top: 12px !important; }
ytd-app #masthead-container #background { height: 68px !important; }

/* Whiteboard drawing application. */
.excalidraw .App-menu_top { margin-top: 15px !important; }

/* Dashboard application. */
.grafana-app nav[aria-label="Breadcrumbs"],
.grafana-app header > nav { padding-top: 10px !important; }
.grafana-app [data-testid="navbar-submenu-toggle"] { margin-top: 24px !important; }

/* Note-taking workspace. */
.notion-sidebar-container .notion-sidebar,
.notion-topbar { padding-top: 20px !important; box-sizing: content-box !important; }

/* Office collaboration suite. */
.lark-sidebar,
.lark-sidebar .user-info { margin-top: 15px !important; }
.lark-side-panel { top: 15px !important; }

/* Application built on a material design component kit. */
.mdc-top-app-bar .mdc-top-app-bar__navigation-icon { margin-top: 15px !important; }

/* The two chat services of the content stylesheet. */
.ds-sidebar .ds-sidebar__header { padding-top: 40px !important; margin-left: 84px !important; }
.ds-layout > .ds-main > header { padding-top: 30px !important; }
.ds-sidebar a[href*="/invite"],
.ds-sidebar .ds-floating-buttons { display: none !important; }
#stage-slideover-sidebar nav > div:first-child { padding-top: 40px !important; }
#page-header:has(~ main #thread) button { margin-top: 20px; }
#thread-bottom-container [data-testid="disclaimer"] { visibility: hidden !important; }
@media (max-width: 767px) {
  #page-header:has(~ main #thread) { position: sticky; padding-top: 20px !important; }
  #page-header:has(~ main #thread) + .header-spacer { height: 0 !important; }
}

/* Site with a table-of-contents menu. */
.VPNav .VPLocalNav .menu { top: 28px !important; }

/* Further sites. */
.AppHeader-globalBar,
[role="tablist"].UnderlineNav-body { padding-top: 10px !important; }
.Layout-sidebar > .sticky-sidebar { top: 30px !important; }
.h-screen.w-screen.flex.overflow-hidden { padding-top: 20px !important; }
aside.sidebar.fixed { top: 30px !important; }
`;

  const DRAG_STRIP_CSS = `
#tovi-top-dom {
  position: fixed;
  background: transparent;
  top: 0;
  width: 100%;
  height: 20px;
  cursor: grab;
  -webkit-app-region: drag;
  user-select: none;
  -webkit-user-select: none;
  z-index: 99999;
}
#tovi-top-dom:active {
  cursor: grabbing;
  cursor: -webkit-grabbing;
}
`;

  // Taken at document start, before the page's own scripts could replace them on window.
  const injectStyleFunction = window.__TOVI_INJECT_STYLE__;
  const hasImmersiveHeader = window.hasImmersiveHeader;

  function injectStyle(css, id) {
    if (typeof injectStyleFunction === 'function') {
      injectStyleFunction(css, id);
      return;
    }
    const style = document.createElement('style');
    style.id = id;
    style.textContent = css;
    document.head.appendChild(style);
  }

  function windowHasImmersiveHeader() {
    // The helper lives in the main page script; without it the title bar is assumed to be shown.
    return typeof hasImmersiveHeader === 'function' && hasImmersiveHeader(window.toviConfig || {}) === true;
  }

  window.addEventListener('DOMContentLoaded', () => {
    injectStyle(EVERY_SITE_CSS + SITE_CSS, CONTENT_STYLE_ID);
    if (!windowHasImmersiveHeader()) return;
    const isMac = /mac/i.test(navigator.userAgent);
    injectStyle(isMac ? MAC_SITE_SPACING_CSS + DRAG_STRIP_CSS : DRAG_STRIP_CSS, TOP_PADDING_STYLE_ID);
  });
})();
