// Browser sign-in return page. Stand-in until sign-in lands.
export {};
