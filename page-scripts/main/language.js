// The user's language, which decides whether the texts the page scripts show themselves (the context
// menu, the download error notice) are in Chinese or in English; downloads also hand it to the shell.

function getUserLanguage() {
  return navigator.language || navigator.userLanguage;
}

function isChineseLanguage(language = getUserLanguage()) {
  if (!language || typeof language !== 'string') return false;
  return language.startsWith('zh') || language.includes('CN') || language.includes('TW') ||
    language.includes('HK');
}
